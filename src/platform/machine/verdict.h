// How something that can fail went: well, or failed with the reason in a few
// words. The one way a failure travels out of the platform's file services
// and recordings.
#pragma once

#include <string>
#include <utility>

class [[nodiscard]] Verdict {
 public:
  Verdict() = default;  // went well
  static Verdict Failed(std::string why) {
    Verdict failed;
    failed.why_ = why.empty() ? std::string("failed") : std::move(why);
    return failed;
  }
  bool Ok() const { return why_.empty(); }
  // Why it failed; empty when it went well.
  const std::string& Why() const { return why_; }

 private:
  std::string why_;
};
