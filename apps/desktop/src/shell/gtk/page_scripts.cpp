/*
 * Hands the bridge and relay script byte arrays, declared extern here, to the rest of the shell as
 * C strings; each array must end in a zero byte.
 */
#include "page_scripts.hpp"

namespace shell_page_scripts {
extern const unsigned char bridge_js[];
extern const unsigned char relay_js[];
}  // namespace shell_page_scripts

namespace shell::page_scripts {

const char* const kBridge = reinterpret_cast<const char*>(shell_page_scripts::bridge_js);
const char* const kRelay = reinterpret_cast<const char*>(shell_page_scripts::relay_js);

}  // namespace shell::page_scripts
