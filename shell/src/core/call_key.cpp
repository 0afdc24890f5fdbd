/*
 * Compares only as much of the text after the call address as the key is long, since the window's
 * secret continues past it.
 */
#include "core/call_key.hpp"

#include "core/same_secret.hpp"

namespace shell {

bool may_reach_call_handler(std::string_view address, std::string_view call_address,
                            std::string_view key) {
  if (!address.starts_with(call_address)) return false;
  address.remove_prefix(call_address.size());
  return same_secret(address.substr(0, key.size()), key);
}

}  // namespace shell
