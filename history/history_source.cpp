#include "history/history_source.h"

namespace torvane::history {

namespace {

// A connection of its own for each recording, as openAsOf gives it.
class ReopeningCursor : public AsOfCursor {
  public:
    explicit ReopeningCursor(HistorySource& source) : source_(source) {}

    Connection& at(const RecordingInfo& recording) override {
        conn_.reset();
        conn_ = source_.openAsOf(recording);
        return *conn_;
    }
    bool readsVersions() const override { return false; }

  private:
    HistorySource& source_;
    std::unique_ptr<Connection> conn_;
};

}  // namespace

std::unique_ptr<AsOfCursor> HistorySource::openCursor() {
    return std::make_unique<ReopeningCursor>(*this);
}

}  // namespace torvane::history
