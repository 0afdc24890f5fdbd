#pragma once
// One running instance per user on Windows. The first launch owns the named mutex
// "<identifier>-sim" for its whole life and keeps a hidden message-only window, class
// "<identifier>-sic", title "<identifier>-siw", that takes the hand-offs of later launches.
// A later launch looks for that window up to 40 times, 25 ms apart, sends it its working
// folder and arguments (WM_COPYDATA, data identifier 1543, the payload of
// core/handoff_message.hpp) with a time-out of 10 s, and ends with status 0.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell::win32 {

// Called on the thread that made the check, whenever it takes in window messages, for each
// hand-off of identifier 1543 or 1542; other copy-data messages are passed over unread.
using HandoffCallback =
    std::function<void(const std::vector<std::string>& args, const std::string& cwd)>;

// A first instance's hold on the facility: the owned mutex and the hand-off window (either may
// be missing where the system refused it: the instance then runs on alone). When the claim
// goes, the window goes and the mutex is released, so that a later launch is first again.
class InstanceClaim {
 public:
  struct Parts;
  explicit InstanceClaim(std::unique_ptr<Parts> parts);
  InstanceClaim(InstanceClaim&&) noexcept;
  InstanceClaim& operator=(InstanceClaim&&) noexcept;
  ~InstanceClaim();

  // Whether later launches can find this instance (the hand-off window exists).
  bool takes_handoffs() const;

 private:
  std::unique_ptr<Parts> parts_;
};

// The check of this launch, made on the thread that will take in window messages. A mutex of
// that name held by a living process makes this a second launch: it hands over (or gives up
// after the 40th look finds no window, or after the time-out) and nothing is returned; the
// caller ends with status 0. A mutex left by a process that ended without releasing it is
// taken over. Anything else, a mutex the system refuses included, makes this the first
// instance; what it could not set up is said on the standard error stream, as
// "single instance is off: <reason>".
std::optional<InstanceClaim> claim_single_instance(const std::string& identifier,
                                                   HandoffCallback on_handoff);

}  // namespace shell::win32
