// A loopback stand-in of the cloud backend for the cloud tests, served by the HTTPS stand-in
// (velto/app/net/testing/https_stand_in.hpp) on 127.0.0.1: the authentication routes (sign-up,
// password and refresh-token grants, with refresh tokens that work once), the REST tables
// `workspaces`, `workspace_members` and `user_backups`, the two remote procedures, and the
// storage bucket with direct upload, TUS resumable upload, authenticated download and deletion.
// Every route but the authentication ones wants a bearer token it issued.
//
// Faults a test can switch on: refresh rejected, a slow refresh, the connection cut at the n-th
// PATCH, a wrong Upload-Offset, a TUS location of the test's choosing, downloads altered in one
// byte, a failing row upsert.
//
// Thread-safety: the handler runs on the server's thread; every member is behind one mutex.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "velto/app/net/testing/https_stand_in.hpp"
#include "velto/app/secrets/secret_box.hpp"
#include "velto/base/mutex.hpp"
#include "velto/json/json.hpp"

namespace velto::app::testing {

// Keeps a small backend in memory and answers requests through handle(), which takes the lock,
// splits the target and picks a route. The authentication routes fill access_ and refresh_; the
// other routes look the bearer token up in access_, and some use its user as the owner of rows.
// File bytes and backup rows are separate stores: direct and finished resumable uploads both end
// in objects_, which downloads read, while rows_ holds what the client wrote about them. Tests
// prepare state with issue(), put_object() and set_faults(), and afterwards read copies and
// counters.
class CloudBackendStandIn {
 public:
  using Request = net::testing::StandInRequest;
  using Reply = net::testing::StandInReply;

  // The defaults mean no fault. set_faults() replaces the whole set, so a fault that is not named
  // again is switched off.
  struct Faults {
    bool reject_refresh = false;
    // The wait happens with the backend's lock held, so other requests, and test calls such as
    // refreshes(), wait for it too.
    std::chrono::milliseconds refresh_delay{0};
    // Counted over the backend's whole life and across all uploads, not from set_faults(). After
    // three PATCHes the value 3 cuts the next one; -1 matches none, as counting starts at 0.
    int cut_patch_at = -1;  // the n-th PATCH (0-based) is answered by hanging up
    bool wrong_offset = false;
    std::optional<std::string> tus_location;  // replaces the creation's Location header
    bool corrupt_download = false;
    bool confirm_sign_up = false;  // sign-up answers with a user but no session
    int upsert_status = 0;         // non-zero: the row upsert answers this status
  };

  // Faults made by `set(faults)`, the others off.
  template <class F>
  static Faults faults(F set) {
    Faults f;
    set(f);
    return f;
  }

  struct Object {
    std::string bytes;
  };

  // Issues a session for `email` (created when unknown) as a sign-in would.
  struct Tokens {
    std::string access;
    std::string refresh;
    std::string user_id;
  };

  // Holds the lock for the entire request, so requests are answered one at a time and the private
  // methods can rely on it.
  Reply handle(const Request& request) {
    MutexLock lock(mu_);
    const auto [path, query] = split_target(request.target);
    // Comes before the token check, because a client that signs in or refreshes has no valid
    // access token yet.
    if (path == "/auth/v1/token" || path == "/auth/v1/signup") return auth(request, path, query);
    // A missing, malformed, unknown or revoked token all get this same 401.
    if (!authorised(request)) return json("{\"message\":\"JWT expired\"}", 401);
    if (path == "/rest/v1/workspaces") return workspaces(request);
    if (path == "/rest/v1/rpc/list_workspace_members") return list_members(request);
    if (path == "/rest/v1/rpc/invite_workspace_member") return invite(request);
    if (path == "/rest/v1/workspace_members") return remove_member(query);
    if (path == "/rest/v1/user_backups") return backups(request, query);
    if (path == "/storage/v1/upload/resumable") return tus_create(request);
    // The trailing slash separates a PATCH to one upload from the creation route above, which is
    // matched in full.
    if (path.rfind("/storage/v1/upload/resumable/", 0) == 0) return tus_patch(request, path);
    if (path.rfind(kObjectPrefix, 0) == 0) {
      return object(request, percent_decode(path.substr(std::string(kObjectPrefix).size())));
    }
    if (path.rfind(kDownloadPrefix, 0) == 0) {
      return download(percent_decode(path.substr(std::string(kDownloadPrefix).size())));
    }
    return json("{\"message\":\"no route\"}", 404);
  }

  // Takes the lock and leaves the work to issue_locked(), which auth() calls with the lock already
  // held.
  Tokens issue(const std::string& email, const std::string& password) {
    MutexLock lock(mu_);
    return issue_locked(email, password);
  }

  void set_faults(Faults faults) {
    MutexLock lock(mu_);
    faults_ = std::move(faults);
  }
  // Returns a copy, so a test can look through it while the server's thread goes on changing the
  // original.
  std::map<std::string, Object> objects() const {
    MutexLock lock(mu_);
    return objects_;
  }
  // Rows of all users, oldest first; the GET route shows one user's rows, newest first.
  std::vector<json::Value> backup_rows() const {
    MutexLock lock(mu_);
    return rows_;
  }
  // Stores bytes without a token, an upload or a row, and replaces what is at the path. A test can
  // so put content in place that no longer fits the hash in its row.
  void put_object(const std::string& path, std::string bytes) {
    MutexLock lock(mu_);
    objects_[path] = Object{std::move(bytes)};
  }
  // Counts every refresh grant that was asked for, refused ones included.
  int refreshes() const {
    MutexLock lock(mu_);
    return refreshes_;
  }
  // Counts refused and cut PATCHes as well as those that stored bytes.
  int patches() const {
    MutexLock lock(mu_);
    return patches_;
  }
  // Makes every access token issued so far expire in the backend's eyes too.
  void revoke_access_tokens() {
    MutexLock lock(mu_);
    // Refresh tokens stay valid, so a client meets a 401 and can recover with a refresh.
    access_.clear();
  }

 private:
  // The two prefixes part right after "object/", so no path can match both and their order in
  // handle() is free.
  static constexpr const char* kObjectPrefix = "/storage/v1/object/service-backups/";
  static constexpr const char* kDownloadPrefix =
      "/storage/v1/object/authenticated/service-backups/";

  struct User {
    std::string id;
    std::string email;
    std::string password;
  };
  // bytes grows up to length with each accepted PATCH, and its size is the offset the next PATCH
  // must name.
  struct Upload {
    std::string path;
    std::uint64_t length = 0;
    std::string bytes;
  };

  // Can share its name with the namespace json: a name before :: is looked up only among
  // namespaces, types and templates, so json::Value still finds the namespace.
  static Reply json(std::string body, int status = 200) {
    return net::testing::json_reply(std::move(body), status);
  }

  // Turns "/a?id=eq.b1&x=%2F" into the path "/a" and the pairs id = "eq.b1" and x = "/". Only
  // values are decoded, a part without "=" is dropped, and of a repeated key the last one counts.
  static std::pair<std::string, std::map<std::string, std::string>> split_target(
      const std::string& target) {
    const std::size_t q = target.find('?');
    std::map<std::string, std::string> query;
    if (q != std::string::npos) {
      std::string rest = target.substr(q + 1);
      std::size_t start = 0;
      // start may equal the size: after a trailing "&" the last part is empty and is dropped, and
      // the loop then ends because no further "&" is found.
      while (start <= rest.size()) {
        std::size_t amp = rest.find('&', start);
        std::string pair = rest.substr(start, amp == std::string::npos ? rest.npos : amp - start);
        const std::size_t eq = pair.find('=');
        if (eq != std::string::npos)
          query[pair.substr(0, eq)] = percent_decode(pair.substr(eq + 1));
        if (amp == std::string::npos) break;
        start = amp + 1;
      }
    }
    return {target.substr(0, q), query};
  }

  static std::string percent_decode(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // "%2F" needs two characters after the percent sign; a cut-off sequence at the end is copied
      // as it stands. "+" is not turned into a space.
      if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  }

  // One counter serves all prefixes, so no number is given out twice, whatever the kind.
  std::string next_id(const char* prefix) REQUIRES(mu_) {
    return prefix + std::to_string(++counter_);
  }

  bool authorised(const Request& r) const REQUIRES(mu_) {
    const std::string auth = r.header("authorization");
    // 7 is the length of "Bearer ". Being in the map is the whole test; no expiry time is kept.
    return auth.rfind("Bearer ", 0) == 0 && access_.count(auth.substr(7)) > 0;
  }
  // at() throws for an unknown token, so this may only run after authorised() has accepted the
  // request under the same lock.
  std::string user_of(const Request& r) const REQUIRES(mu_) {
    return access_.at(r.header("authorization").substr(7));
  }

  // A known email keeps its user and its old password, and the password given here is then
  // ignored. Earlier tokens stay valid, so one user can hold several sessions.
  Tokens issue_locked(const std::string& email, const std::string& password) REQUIRES(mu_) {
    User* user = nullptr;
    for (auto& u : users_) {
      if (u.email == email) user = &u;
    }
    if (user == nullptr) {
      users_.push_back({next_id("user-"), email, password});
      // Taken after push_back, which may move the vector's elements.
      user = &users_.back();
    }
    // Braces evaluate from left to right, so on a new backend the first call gives user-1,
    // access-secret-2 and refresh-secret-3.
    Tokens t{next_id("access-secret-"), next_id("refresh-secret-"), user->id};
    access_[t.access] = user->id;
    refresh_[t.refresh] = user->id;
    return t;
  }

  std::string session_json(const Tokens& t, const std::string& email) const {
    json::Value user = json::Value::object();
    user.set("id", t.user_id);
    user.set("email", email);
    json::Value out = json::Value::object();
    out.set("access_token", t.access);
    out.set("refresh_token", t.refresh);
    // Only tells the client when to refresh; the backend does not enforce it, and tokens end
    // through revoke_access_tokens().
    out.set("expires_in", 3600);
    out.set("token_type", "bearer");
    out.set("user", user);
    return json::write_compact(out);
  }

  Reply auth(const Request& r, const std::string& path,
             const std::map<std::string, std::string>& query) REQUIRES(mu_) {
    auto body = json::parse_value(r.body);
    if (!body || !body->is_object()) return json("{\"msg\":\"bad body\"}", 400);
    // A missing or non-string field reads as empty, which matches no issued refresh token and so
    // ends in an ordinary refusal.
    auto text = [&](const char* key) {
      const json::Value* v = body->find(key);
      return v && v->is_string() ? v->as_string() : std::string();
    };
    if (path == "/auth/v1/signup") {
      const std::string email = text("email");
      // Must come before issue_locked(), which would otherwise open a session for the existing
      // user without looking at the password.
      for (const auto& u : users_) {
        if (u.email == email) return json("{\"msg\":\"User already registered\"}", 422);
      }
      Tokens t = issue_locked(email, text("password"));
      // The user is stored all the same, and the password grant accepts it at once; only the
      // tokens are left out of the answer.
      if (faults_.confirm_sign_up) {
        return json("{\"id\":\"" + t.user_id + "\",\"email\":\"" + email + "\"}");
      }
      return json(session_json(t, email));
    }
    const auto grant = query.find("grant_type");
    if (grant != query.end() && grant->second == "password") {
      for (const auto& u : users_) {
        if (u.email == text("email") && u.password == text("password")) {
          // Passing references into users_ is fine here: the user exists, so issue_locked() adds
          // nothing and the vector does not move under the loop.
          return json(session_json(issue_locked(u.email, u.password), u.email));
        }
      }
      return json(R"({"error":"invalid_grant","error_description":"Invalid login credentials"})",
                  400);
    }
    if (grant != query.end() && grant->second == "refresh_token") {
      ++refreshes_;
      if (faults_.refresh_delay.count() > 0) std::this_thread::sleep_for(faults_.refresh_delay);
      const auto it = refresh_.find(text("refresh_token"));
      // The rejection fault leaves the token in the map, so the same token works again once the
      // fault is switched off.
      if (faults_.reject_refresh || it == refresh_.end()) {
        return json(
            R"({"error":"invalid_grant","error_description":"Invalid Refresh Token: Already Used"})",
            400);
      }
      // Copied before the erase, which destroys the entry it points to.
      const std::string user_id = it->second;
      refresh_.erase(it);  // a refresh token works once
      std::string email;
      for (const auto& u : users_) {
        if (u.id == user_id) email = u.email;
      }
      // A new pair replaces the used refresh token, while the previous access token stays
      // accepted. Sending the old refresh token again gets the 400 above.
      Tokens t{next_id("access-secret-"), next_id("refresh-secret-"), user_id};
      access_[t.access] = user_id;
      refresh_[t.refresh] = user_id;
      return json(session_json(t, email));
    }
    return json("{\"msg\":\"unsupported grant\"}", 400);
  }

  // GET lists every workspace, whoever owns it. Any other method creates one and expects a JSON
  // object with a string "name".
  Reply workspaces(const Request& r) REQUIRES(mu_) {
    if (r.method == "GET") {
      json::Value out = json::Value::array();
      for (const auto& w : workspaces_) out.push_back(w);
      return json(json::write_compact(out));
    }
    auto body = json::parse_value(r.body);
    json::Value row = json::Value::object();
    row.set("id", next_id("ws-"));
    row.set("name", body->find("name")->as_string());
    row.set("owner_id", user_of(r));
    // The day runs from 1 to 9 to stay one digit: the first workspace gets 2025-01-01, the ninth
    // 2025-01-09 and the tenth 2025-01-01 again.
    row.set("created_at",
            "2025-01-0" + std::to_string(workspaces_.size() % 9 + 1) + "T10:00:00+00:00");
    workspaces_.push_back(row);
    json::Value out = json::Value::array();
    out.push_back(row);
    return json(json::write_compact(out), 201);
  }

  Reply list_members(const Request& r) REQUIRES(mu_) {
    auto body = json::parse_value(r.body);
    const std::string ws = body->find("p_workspace_id")->as_string();
    json::Value out = json::Value::array();
    // The subscript creates an empty list for an unknown workspace, so the answer is [] and not an
    // error.
    for (const auto& m : members_[ws]) out.push_back(m);
    return json(json::write_compact(out));
  }

  Reply invite(const Request& r) REQUIRES(mu_) {
    auto body = json::parse_value(r.body);
    const std::string ws = body->find("p_workspace_id")->as_string();
    json::Value m = json::Value::object();
    // An invited person is a member at once under a new id, even if the email already has an
    // account in users_.
    m.set("user_id", next_id("user-"));
    m.set("email", body->find("p_email")->as_string());
    m.set("full_name", nullptr);
    m.set("role", body->find("p_role")->as_string());
    m.set("created_at", "2025-02-01T10:00:00+00:00");
    members_[ws].push_back(m);
    return json(R"({"status":"invited"})");
  }

  Reply remove_member(const std::map<std::string, std::string>& query) REQUIRES(mu_) {
    // Filters arrive as "eq." and the value, so "eq.ws-4" becomes "ws-4". Removing someone who is
    // not in the list also answers 204.
    const std::string ws = query.at("workspace_id").substr(3);
    const std::string user = query.at("user_id").substr(3);
    auto& list = members_[ws];
    std::erase_if(list,
                  [&](const json::Value& m) { return m.find("user_id")->as_string() == user; });
    Reply reply;
    reply.status = 204;
    return reply;
  }

  Reply backups(const Request& r, const std::map<std::string, std::string>& query) REQUIRES(mu_) {
    const std::string user = user_of(r);
    if (r.method == "GET") {
      json::Value out = json::Value::array();
      // Backwards over insertion order, so the newest backup comes first; an updated row keeps its
      // old place.
      for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
        const json::Value& row = *it;
        if (row.find("user_id")->as_string() != user) continue;
        // A lookup by storage path answers only the id of each match and ignores the workspace
        // filter.
        if (auto sp = query.find("storage_path"); sp != query.end()) {
          if (row.find("storage_path")->as_string() != sp->second.substr(3)) continue;
          json::Value id = json::Value::object();
          id.set("id", *row.find("id"));
          out.push_back(id);
          continue;
        }
        const std::string filter = query.count("workspace_id") ? query.at("workspace_id") : "";
        const json::Value* ws = row.find("workspace_id");
        // "is.null" keeps rows without a workspace and "eq.ws-4" those of ws-4. With no filter the
        // text is empty, which equals neither form, so nothing is listed.
        if (filter == "is.null" ? !ws->is_null()
                                : (ws->is_null() || "eq." + ws->as_string() != filter)) {
          continue;
        }
        out.push_back(row);
      }
      return json(json::write_compact(out));
    }
    if (r.method == "DELETE") {
      const std::string id = query.at("id").substr(3);
      std::erase_if(rows_,
                    [&](const json::Value& row) { return row.find("id")->as_string() == id; });
      Reply reply;
      reply.status = 204;
      return reply;
    }
    // Sits after GET and DELETE, so only writes are refused. Nothing is stored in rows_, and an
    // object uploaded before stays until the client deletes it.
    if (faults_.upsert_status != 0)
      return json("{\"message\":\"upsert refused\"}", faults_.upsert_status);
    auto body = json::parse_value(r.body);
    json::Value row = *body;
    // Seconds run from 10 to 59, always two digits: a counter of 7 gives :17, and 50 starts again
    // at :10.
    const std::string stamp = "2025-03-01T10:00:" + std::to_string(10 + counter_ % 50) + "+00:00";
    bool merged = false;
    for (auto& existing : rows_) {
      if (existing.find("id")->as_string() == row.find("id")->as_string()) {
        // The new row replaces the old one whole, so a field it lacks is lost; only created_at is
        // carried over. updated_at is set here only if the client sent none.
        json::Value next = row;
        next.set("created_at", *existing.find("created_at"));
        if (!next.find("updated_at")) next.set("updated_at", stamp);
        existing = next;
        row = next;
        merged = true;
      }
    }
    if (!merged) {
      row.set("created_at", stamp);
      if (!row.find("updated_at")) row.set("updated_at", stamp);
      rows_.push_back(row);
    }
    // Row ids come from the client and not from next_id(), so the counter is moved by hand to give
    // the next write another stamp.
    ++counter_;
    json::Value out = json::Value::array();
    out.push_back(row);
    return json(json::write_compact(out), 201);
  }

  Reply tus_create(const Request& r) REQUIRES(mu_) {
    Upload up;
    up.length = std::stoull(r.header("upload-length"));
    const std::string meta = r.header("upload-metadata");
    // The header holds "key base64" pairs split by commas, and 11 is the length of "objectName ".
    // From "bucketName YQ==,objectName Yi9j" the path is "b/c". If the pair is the last one, end
    // is npos and substr stops at the end of the text.
    const std::size_t at = meta.find("objectName ");
    const std::size_t end = meta.find(',', at);
    up.path = *secrets::base64_decode(meta.substr(at + 11, end - at - 11));
    const std::string id = next_id("upload-");
    uploads_[id] = up;
    Reply reply;
    reply.status = 201;
    // A Location set by the test changes only this header; the upload is still registered under
    // its own id.
    reply.headers = {
        {"Location", faults_.tus_location.value_or("/storage/v1/upload/resumable/" + id)},
        {"Tus-Resumable", "1.0.0"}};
    return reply;
  }

  Reply tus_patch(const Request& r, const std::string& path) REQUIRES(mu_) {
    // Counted before any check, so the index also moves on for PATCHes that are then refused.
    const int index = patches_++;
    // Hangs up before the body is added, so the offset has not moved and the client can send the
    // same chunk again.
    if (index == faults_.cut_patch_at) {
      Reply cut;
      cut.behaviour = Reply::Behaviour::kHangUp;
      return cut;
    }
    const std::string id = path.substr(std::string("/storage/v1/upload/resumable/").size());
    auto it = uploads_.find(id);
    if (it == uploads_.end()) return json("{\"message\":\"no upload\"}", 404);
    Upload& up = it->second;
    // With 6 bytes held only offset 6 is accepted; a repeated or skipped chunk gets 409 and
    // changes nothing.
    if (std::stoull(r.header("upload-offset")) != up.bytes.size()) {
      return json("{\"message\":\"offset conflict\"}", 409);
    }
    up.bytes += r.body;
    // The object appears only when the declared length is reached; until then a download of the
    // path answers 404.
    if (up.bytes.size() == up.length) objects_[up.path] = Object{up.bytes};
    Reply reply;
    reply.status = 204;
    // The fault changes the answer, not the data: with 6 bytes stored the client is told 7.
    const std::uint64_t acknowledged = up.bytes.size() + (faults_.wrong_offset ? 1 : 0);
    reply.headers = {{"Upload-Offset", std::to_string(acknowledged)}, {"Tus-Resumable", "1.0.0"}};
    return reply;
  }

  Reply object(const Request& r, const std::string& path) REQUIRES(mu_) {
    if (r.method == "DELETE") {
      if (objects_.erase(path) == 0) return json("{\"error\":\"not_found\"}", 404);
      return json("[]");
    }
    // Any method but DELETE stores the body and overwrites an object already at the path.
    objects_[path] = Object{r.body};
    return json("{\"Key\":\"service-backups/" + path + "\"}");
  }

  Reply download(const std::string& path) REQUIRES(mu_) {
    auto it = objects_.find(path);
    if (it == objects_.end()) return json(R"({"statusCode":"404","error":"not_found"})", 404);
    Reply reply;
    reply.status = 200;
    reply.body = it->second.bytes;
    // Flips the lowest bit of the middle byte, index 2 of 5, in the reply's copy. The length stays
    // right and the stored object is untouched, so downloads are whole again once the fault is
    // off. An empty body has no byte to change.
    if (faults_.corrupt_download && !reply.body.empty()) reply.body[reply.body.size() / 2] ^= 0x01;
    reply.headers = {{"content-type", "application/octet-stream"}};
    return reply;
  }

  // Mutable so that the const readers can lock it.
  mutable Mutex mu_;
  Faults faults_ GUARDED_BY(mu_);
  int counter_ GUARDED_BY(mu_) = 0;
  int refreshes_ GUARDED_BY(mu_) = 0;
  int patches_ GUARDED_BY(mu_) = 0;
  std::vector<User> users_ GUARDED_BY(mu_);
  std::map<std::string, std::string> access_ GUARDED_BY(mu_);   // token -> user id
  std::map<std::string, std::string> refresh_ GUARDED_BY(mu_);  // token -> user id
  std::vector<json::Value> workspaces_ GUARDED_BY(mu_);
  std::map<std::string, std::vector<json::Value>> members_ GUARDED_BY(mu_);
  std::vector<json::Value> rows_ GUARDED_BY(mu_);
  std::map<std::string, Object> objects_ GUARDED_BY(mu_);
  std::map<std::string, Upload> uploads_ GUARDED_BY(mu_);
};

}  // namespace velto::app::testing
