// The cloud tests' fixture: the cloud services over a fresh library
// (online/online_test_support.hpp) whose backend settings point at the cloud stand-in on loopback,
// with a key file of its own for the stored session, and a stand-in of the program package step.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cloud/cloud_stand_in.hpp"
#include "online/online_test_support.hpp"
#include "velto/app/cloud/backups.hpp"
#include "velto/app/cloud/session.hpp"
#include "velto/app/secrets/user_key_store.hpp"
#include "velto/base/mutex.hpp"

namespace velto::app::testing {

// The package step without program packages: the export writes a marked file of `size` bytes
// naming the program and flags; the import takes only such a file and reports a fixed program.
class FakePackages final : public cloud::BackupPackages {
 public:
  static constexpr const char* kMagic = "VELTO-FAKE-PACKAGE\n";

  Result<void, std::string> export_to_file(const Export& request,
                                           const std::filesystem::path& output) override {
    MutexLock lock(mu_);
    exports.push_back(request);
    export_paths.push_back(output);
    struct stat st {};
    if (::stat(output.parent_path().c_str(), &st) == 0)
      export_dir_modes.push_back(st.st_mode & 0777);
    if (export_error) return unexpected(*export_error);
    std::string bytes = std::string(kMagic) + request.program_id + "\n" +
                        (request.whole_library ? "library" : "program") +
                        (request.include_videos ? " videos" : "") + "\n";
    if (bytes.size() < size) bytes.resize(size, 'p');
    std::ofstream(output, std::ios::binary | std::ios::trunc) << bytes;
    return {};
  }

  Result<protocol::ProgramImportedView, std::string> import_from_file(
      const std::filesystem::path& archive) override {
    MutexLock lock(mu_);
    std::ifstream in(archive, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    import_paths.push_back(archive);
    if (bytes.rfind(kMagic, 0) != 0) return unexpected(std::string("invalid package"));
    ++imports;
    imported_bytes = bytes;
    return protocol::ProgramImportedView{imported_program_id, "Restored service"};
  }

  // Serialises the calls; no GUARDED_BY: the test sets and reads the fields only while none runs.
  Mutex mu_;
  std::uint64_t size = 64;
  std::optional<std::string> export_error;
  std::string imported_program_id = "program-restored";
  std::vector<Export> exports;
  std::vector<std::filesystem::path> export_paths;
  std::vector<unsigned> export_dir_modes;
  std::vector<std::filesystem::path> import_paths;
  int imports = 0;
  std::string imported_bytes;
};

class CloudFixture : public OnlineFixture {
 protected:
  static constexpr const char* kAnonKey = "anon-key-publishable-7c1f";

  CloudFixture()
      : supabase_url_(kEnvSupabaseUrl, server_.origin() + "//"),
        supabase_key_(kEnvSupabaseAnonKey, std::string(kAnonKey)) {
    server_.set_handler(
        [this](const net::testing::StandInRequest& r) { return backend_.handle(r); });
    keys_ = secrets::make_key_file_store(home_.root() / "keys" / "session.key");
  }

  cloud::CloudServices cloud() { return {db_, connector_.get(), keys_.get(), refresh_}; }

  // Signs `email` in at the stand-in and stores the session as a sign-in would, expiring in
  // `expires_in` seconds.
  protocol::StoredSession sign_in_as(const std::string& email, std::int64_t expires_in = 3600) {
    auto t = backend_.issue(email, "pw");
    protocol::StoredSession s{t.access, t.refresh, cloud::unix_seconds_now() + expires_in,
                              t.user_id, email};
    EXPECT_TRUE(cloud::store_cloud_session(db_, keys_.get(), s).has_value());
    return s;
  }

  template <class T>
  T run(shell::Task<T> task) {
    return run_task(runtime_, std::move(task));
  }

  // Requests the stand-in saw, without the authentication ones.
  std::vector<net::testing::StandInRequest> seen(std::string_view prefix = "") const {
    std::vector<net::testing::StandInRequest> out;
    for (auto& r : server_.requests()) {
      if (r.target.rfind(prefix, 0) == 0) out.push_back(r);
    }
    return out;
  }

  std::unique_ptr<secrets::UserKeyStore> keys_;
  cloud::SessionRefresh refresh_;
  CloudBackendStandIn backend_;
  ScopedEnv supabase_url_;
  ScopedEnv supabase_key_;
  FakePackages packages_;
};

}  // namespace velto::app::testing
