/*
 * Tables hasSwitch cases: a switch matches only as one '-' or '/' followed directly by the name,
 * in any letter case, at any place in the list; extra, missing or doubled characters do not match,
 * nor do empty arguments or an empty list.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

namespace {

TEST(CommandLine, SwitchMatching) {
    struct Case {
        std::vector<std::string> arguments;
        const char* name;
        bool found;
    } cases[] = {
        {{"-GUI"}, "GUI", true},
        {{"/GUI"}, "GUI", true},
        {{"-gui"}, "GUI", true},
        {{"/Gui"}, "GUI", true},
        {{"GUI"}, "GUI", false},    // no lead character
        {{"--GUI"}, "GUI", false},  // doubled lead character
        {{"//GUI"}, "GUI", false},
        {{"-GUIX"}, "GUI", false},
        {{"-GU"}, "GUI", false},
        {{"- GUI"}, "GUI", false},
        {{""}, "GUI", false},
        {{"-"}, "GUI", false},
        {{}, "GUI", false},
        {{"x", "", "/install", "-silent"}, "INSTALL", true},  // any position
        {{"x", "", "/install", "-silent"}, "SILENT", true},
        {{"-INSTALL"}, "UNINSTALL", false},
        {{"-UNINSTALL"}, "INSTALL", false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets make empty arguments visible in a failure message.
        for (const auto& argument : c.arguments) shown += "[" + argument + "]";
        EXPECT_EQ(app::hasSwitch(c.arguments, c.name), c.found) << c.name << " in " << shown;
    }
}

}  // namespace
