// A recorded history for the window's tests, held in memory: its recordings
// and, for each, a small database of the embedded engine as the tables stood
// then. A connection as of a recording is a real connection on that file, so
// that the window's own statements run against it unchanged. The window opens
// it by path as it would open the history file; the test sees which paths
// were opened and which recordings asked for, and can make either fail.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/raised_error.h"
#include "database/sqlite_script.h"
#include "history/history_source.h"

namespace torvane::testing {

class FakeHistories {
  public:
    FakeHistories() {
        static int made = 0;
        folder_ = std::filesystem::temp_directory_path() /
                  ("torvane-history-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
        std::filesystem::create_directories(folder_);
    }
    ~FakeHistories() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    FakeHistories(const FakeHistories&) = delete;
    FakeHistories& operator=(const FakeHistories&) = delete;

    // A recording of the history at `path`, taken at `takenAt` (UTC seconds),
    // of the tables the T-SQL `script` makes. Oldest first.
    void addRecording(const std::string& path, int64_t takenAt, const std::string& script) {
        auto& recordings = histories_[path];
        history::RecordingInfo info;
        info.id = static_cast<int64_t>(recordings.size()) + 1;
        info.takenAt = takenAt;
        info.changes = 1;
        const std::string file =
            (folder_ / ("recording-" + std::to_string(++files_) + ".sqlite")).string();
        buildSqliteDatabaseFromScript(script, file);
        recordings.push_back({info, file});
    }
    // A history that exists but holds no recording yet.
    void addEmpty(const std::string& path) { histories_[path]; }

    // What the window did.
    std::vector<std::string> openedPaths;
    std::vector<int64_t> openedRecordings;  // takenAt of each openAsOf
    int sourcesAlive = 0;
    int connectionsOpened = 0;
    // Failures on demand: opening the history, and opening a recording.
    std::string openFailure;
    std::string asOfFailure;

    // The window's factory.
    std::function<std::unique_ptr<history::HistorySource>(const std::string&)> factory() {
        return [this](const std::string& path) -> std::unique_ptr<history::HistorySource> {
            openedPaths.push_back(path);
            if (!openFailure.empty()) throw kInternalError.error(openFailure);
            auto it = histories_.find(path);
            if (it == histories_.end()) throw std::runtime_error("no such file: " + path);
            return std::make_unique<Source>(*this, it->second);
        };
    }

  private:
    struct Stored {
        history::RecordingInfo info;
        std::string file;
    };

    class Source : public history::HistorySource {
      public:
        Source(FakeHistories& owner, const std::vector<Stored>& recordings)
            : owner_(owner), recordings_(recordings) {
            ++owner_.sourcesAlive;
        }
        ~Source() override { --owner_.sourcesAlive; }
        std::vector<history::RecordingInfo> recordings() override {
            std::vector<history::RecordingInfo> out;
            for (const Stored& s : recordings_) out.push_back(s.info);
            return out;
        }
        std::unique_ptr<Connection> openAsOf(const history::RecordingInfo& recording) override {
            owner_.openedRecordings.push_back(recording.takenAt);
            if (!owner_.asOfFailure.empty()) throw kInternalError.error(owner_.asOfFailure);
            for (const Stored& s : recordings_) {
                if (s.info == recording) {
                    auto conn = createConnection();
                    conn->Open("Provider=sqloledb;Data Source=sqlite:" + s.file, "", "", -1);
                    ++owner_.connectionsOpened;
                    return conn;
                }
            }
            throw kInternalError.error("no such recording");
        }

      private:
        FakeHistories& owner_;
        std::vector<Stored> recordings_;
    };

    std::filesystem::path folder_;
    int files_ = 0;
    std::map<std::string, std::vector<Stored>> histories_;
};

}  // namespace torvane::testing
