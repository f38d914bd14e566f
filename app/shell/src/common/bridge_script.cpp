// The page bridge: the user script injected at document start into every page.
#include <string>

#include "common/bridge_script.hpp"
#include "velto/json/json.hpp"

namespace velto::shell {
namespace {

// Every call goes through post(), which sends the command name and its arguments as JSON text and
// settles on the shell's answer: `ok === true` yields the value, anything else rejects. Missing
// arguments travel as {}, and an absent channel gives a rejected promise, not an exception.
// listen() stores a handler only once the shell has returned its id, and unlisten drops it locally
// before telling the shell. deliver() catches each handler's exception so that the remaining
// listeners still run. A second injection returns at once, because redefining the non-configurable
// properties would throw. The click handler takes over only links meant for a new window.
constexpr const char* kBridgeTemplate = R"JS((function () {
  'use strict';
  if (window.__VELTO__) return;
  var LABEL = __VELTO_LABEL__;
  var MEDIA_PROBLEM = __VELTO_MEDIA_PROBLEM__;
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velto;
  function post(cmd, args) {
    if (!channel) return Promise.reject('the desktop shell is not reachable');
    var text;
    try { text = JSON.stringify(args === undefined || args === null ? {} : args); }
    catch (e) { return Promise.reject('arguments of ' + cmd + ' are not JSON: ' + e); }
    return channel.postMessage({ cmd: String(cmd), args: text }).then(function (env) {
      if (env && env.ok === true) return env.value === undefined ? null : env.value;
      return Promise.reject(env && 'error' in env ? env.error : 'the desktop shell sent no answer');
    });
  }
  var listeners = new Map();
  function deliver(envelope) {
    listeners.forEach(function (l) {
      if (l.event !== envelope.event) return;
      try { l.handler(envelope); } catch (e) { console.error('[bridge] listener failed:', e); }
    });
  }
  Object.defineProperty(window, '__veltoDeliver', { value: deliver, writable: false, configurable: false });
  function listen(event, handler) {
    return post('plugin:event|listen', { event: event }).then(function (id) {
      listeners.set(id, { event: event, handler: handler });
      return function unlisten() {
        listeners.delete(id);
        return post('plugin:event|unlisten', { event: event, eventId: id }).then(function () {});
      };
    });
  }
  function own(cmd, extra) {
    var args = { label: LABEL };
    if (extra) for (var k in extra) args[k] = extra[k];
    return post(cmd, args);
  }
  var win = Object.freeze({
    restoreState: function (flags) { return own('plugin:window-state|restore_state', { flags: flags }).then(function () {}); },
    saveState: function (flags) { return post('plugin:window-state|save_window_state', { flags: flags }).then(function () {}); },
    innerSize: function () { return own('plugin:window|inner_size'); },
    isVisible: function () { return own('plugin:window|is_visible'); },
    show: function () { return own('plugin:window|show').then(function () {}); },
    hide: function () { return own('plugin:window|hide').then(function () {}); },
    setSize: function (w, h) { return own('plugin:window|set_size', { value: { Physical: { width: w, height: h } } }).then(function () {}); },
    setTitle: function (t) { return own('plugin:window|set_title', { value: String(t) }).then(function () {}); },
    close: function () { return own('plugin:window|close').then(function () {}); }
  });
  Object.defineProperty(window, '__VELTO__', {
    value: Object.freeze({
      inside: true,
      label: LABEL,
      mediaProblem: MEDIA_PROBLEM,
      invoke: function (cmd, args) { return post(cmd, args); },
      listen: listen,
      emit: function (event, payload) {
        return post('plugin:event|emit', { event: event, payload: payload === undefined ? null : payload }).then(function () {});
      },
      window: win
    }),
    writable: false,
    configurable: false
  });
  var OPEN_SCHEMES = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', function (e) {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    var path = e.composedPath ? e.composedPath() : [];
    var a = null;
    for (var i = 0; i < path.length; i++) {
      if (path[i] && path[i].tagName && path[i].tagName.toUpperCase() === 'A' && path[i].href) { a = path[i]; break; }
    }
    if (!a) return;
    var base = document.querySelector('base');
    var target = a.getAttribute('target') || (base ? base.getAttribute('target') : '') || '';
    if (target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    var url;
    try { url = new URL(a.href, document.baseURI); } catch (err) { return; }
    if (OPEN_SCHEMES.indexOf(url.protocol) < 0) return;
    e.preventDefault();
    post('__open_link', { url: url.href }).catch(function (err) { console.error('[bridge] open link failed:', err); });
  });
})();
)JS";

}  // namespace

// Fills the two placeholders of the template for one window. The label ends up in `own`, which
// adds it to the window commands, so a page's calls for its own window name the right one. The
// template spells the "__open_link" command by hand; it has to stay equal to kOpenLinkCommand in
// the header.
std::string make_bridge_script(const std::string& label,
                               const std::optional<std::string>& media_problem) {
  std::string script = kBridgeTemplate;
  // Replaces the first occurrence of the token only, so each placeholder may stand just once in
  // the template. A token that is absent makes find() return npos, and replace() then throws
  // std::out_of_range.
  auto fill = [&script](const std::string& token, const std::string& value) {
    script.replace(script.find(token), token.size(), value);
  };
  // JSON text doubles as a JavaScript literal: the label operator turns the line into `var LABEL =
  // "operator";`, and quotes or backslashes in a label arrive escaped instead of ending the
  // string.
  fill("__VELTO_LABEL__", json::to_compact(label));
  // Without a problem the bare word null goes in, so the page reads `mediaProblem` as null and not
  // as the text "null".
  fill("__VELTO_MEDIA_PROBLEM__", media_problem ? json::to_compact(*media_problem) : "null");
  return script;
}

}  // namespace velto::shell
