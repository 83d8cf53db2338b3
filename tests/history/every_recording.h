// A history asked one recording at a time, each on a connection of its own,
// as a source that keeps no versions is: what the history of an access over
// a history file must answer alike.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "history/history_source.h"
#include "history/timeline.h"
#include "history/timeline_report.h"

namespace torvane::testing {

class EveryRecording : public history::HistorySource {
  public:
    explicit EveryRecording(history::HistorySource& inner) : inner_(inner) {}
    std::vector<history::RecordingInfo> recordings() override { return inner_.recordings(); }
    std::unique_ptr<Connection> openAsOf(const history::RecordingInfo& r) override {
        return inner_.openAsOf(r);
    }

  private:
    history::HistorySource& inner_;
};

// The timeline of `q` in every form, or why there is none.
inline std::string timelineAnswer(history::HistorySource& history,
                                  const history::TimelineQuestion& q,
                                  history::Timeline* kept = nullptr) {
    history::Timeline t;
    if (const auto notFound = history::timeline(history, q, t))
        return "not found: " + notFound->what;
    std::ostringstream out;
    for (const auto format :
         {review::AnswerFormat::Text, review::AnswerFormat::Csv, review::AnswerFormat::Json})
        history::writeTimeline(out, t, format);
    if (kept) *kept = std::move(t);
    return out.str();
}

inline std::string questionText(const history::TimelineQuestion& q) {
    return "[" + q.user.value_or("-") + "] [" +
           (q.group ? q.group->family + "/" + q.group->name : std::string("-")) + "]";
}

}  // namespace torvane::testing
