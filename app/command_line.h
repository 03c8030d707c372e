#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// True when one of the arguments is the switch: a lead character "-" or "/"
// followed by exactly the switch name, letters compared without regard to
// case ("-gui", "/GUI"; not "GUI" or "--GUI"). The arguments do not include
// the program path.
bool hasSwitch(const std::vector<std::string>& arguments, std::string_view name);

}  // namespace app
