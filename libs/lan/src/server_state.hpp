// The state every request of one running server reads: the PIN gate, the pages, the media
// resolver, the command queue of the "/ws" sessions and the names a Host header may give.
// Built once per start and never changed (the gate locks its own table).
//
// Thread-safety: shared by every connection; see PinGate for the one mutable member.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "page_variants.hpp"
#include "velto/lan/command_queue.hpp"
#include "velto/lan/media.hpp"
#include "velto/lan/pin_gate.hpp"
#include "velto/lan/server.hpp"

namespace velto::lan {

struct LanServerState {
  LanServerState(PinGateKeys keys, PinGateLimits gate_limits, std::shared_ptr<spdlog::logger> log,
                 LanPages pages, MediaResolver media, std::shared_ptr<CommandQueue> commands,
                 std::vector<std::string> host_names)
      : gate(std::move(keys), gate_limits, {}, std::move(log)),
        remote_page(make_page_variants(std::move(pages.remote), std::move(pages.remote_brotli))),
        audience_page(
            make_page_variants(std::move(pages.audience), std::move(pages.audience_brotli))),
        media(std::move(media)),
        commands(std::move(commands)),
        host_names(std::move(host_names)) {}

  PinGate gate;
  const PageVariants remote_page;
  const PageVariants audience_page;
  const MediaResolver media;                     // may be empty
  const std::shared_ptr<CommandQueue> commands;  // may be null
  const std::vector<std::string> host_names;     // "a.b.c.d" or "[v6]" of every listener
};

}  // namespace velto::lan
