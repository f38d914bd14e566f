// Command payload records: every request, result, view, event and stored
// settings record of the commands, each described once by a field table of
// the JSON codec; the argument extraction that reads a command's request; the
// media reference conversions; and the protection of the stored cloud session.
//
// Thread-safety: see each header; records are plain values.
#pragma once

#include "velto/app/protocol/library_requests.hpp"
#include "velto/app/protocol/live_requests.hpp"
#include "velto/app/protocol/live_views.hpp"
#include "velto/app/protocol/media_refs.hpp"
#include "velto/app/protocol/program_requests.hpp"
#include "velto/app/protocol/request_args.hpp"
#include "velto/app/protocol/result_views.hpp"
#include "velto/app/protocol/service_requests.hpp"
#include "velto/app/protocol/service_views.hpp"
#include "velto/app/protocol/settings_records.hpp"
#include "velto/app/protocol/slide_scene.hpp"
#include "velto/app/protocol/stage_overlay.hpp"
#include "velto/app/protocol/style_payloads.hpp"
