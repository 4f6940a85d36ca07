/*
 * These tests cover the parsing of the start-up command line. getCmdLineSwitchValue skips the
 * program word and reads switch words that begin with '-' or '/'. It matches the first switch
 * whose name holds the requested character and returns its value: quoted values keep their quotes,
 * and a switch with no value gives "+". stripQuotes removes one level of quoting.
 * parseStartRequest turns the line, or an argument list, into the Grabbox role and a start mode,
 * with -2 when none is given. buildCommandLine quotes argument 0 so the program path cannot be
 * read as switches.
 */
#include "shell/dropwindow/CommandLineSwitch.h"
#include "shell/dropwindow/Startup.h"

#include <gtest/gtest.h>

namespace {

// The program path stands in double quotes before the parameters, as the
// start-up rebuilds it; it deliberately holds "a", "p", "-" and "/".
const std::string kProgram = "\"/opt/my-apps/Pelora\"";

struct SwitchRow
{
    const char *name;
    std::string params;
    // sw is the character searched for in switch names, not a whole name.
    char sw;
    bool found;
    std::string value;
};

TEST(CmdLineSwitch, FindsTheFirstSwitchWhoseNameHoldsTheCharacter)
{
    // Example: "-xap=1" is found for both 'a' and 'p' because its name holds both. In "-x=-a" the
    // minus inside the value starts a new switch named "a" with no value, hence "+". Without
    // quotes, a value stops at a blank, '-' or '/'.
    const SwitchRow rows[] = {
        {"no switches", "", 'a', false, ""},
        {"value after equals", "-a=Editor", 'a', true, "Editor"},
        {"slash switch", "/a=Grabbox", 'a', true, "Grabbox"},
        {"upper-case name", "-A=\"Grabbox\"", 'a', true, "\"Grabbox\""},
        {"blank ends the name", "-a Grabbox", 'a', true, "+"},
        {"minus ends the name", "-a-", 'a', true, "-"},
        {"quoted value keeps its minus", "-a=Editor -p=\"-1\"", 'p', true, "\"-1\""},
        {"unquoted value stops at minus", "-a=Editor -p=-1", 'p', true, ""},
        {"unquoted value stops at slash", "-a=x/y", 'a', true, "x"},
        {"value stops at a blank", "-a=Grab box", 'a', true, "Grab"},
        {"value stops at minus inside", "-a=Grab-box", 'a', true, "Grab"},
        {"quoted value keeps blanks", "-a=\"Grab box\" -p=1", 'a', true, "\"Grab box\""},
        {"triple quotes count as one", "-a=\"\"\"x\"\"\"", 'a', true, "\"\"\"x\"\"\""},
        {"name containing the character", "-xap=1", 'a', true, "1"},
        {"same name for the other character", "-xap=1", 'p', true, "1"},
        {"debug switch has no a", "-tc_debug -a=Grabbox", 'a', true, "Grabbox"},
        {"minus inside an earlier value starts a name", "-x=-a", 'a', true, "+"},
        {"minus inside quotes starts a name too", "-x=\"-a\"", 'a', true, "+"},
        {"non-switch first word ends collection", "file.htm -a=Grabbox", 'a', false, ""},
        {"switch missing", "-a=Editor", 'p', false, ""},
    };
    for (const auto &r : rows) {
        // The value starts as "stale" to show every call overwrites it, with "" when nothing is
        // found.
        std::string value = "stale";
        const bool found = getCmdLineSwitchValue(kProgram + " " + r.params, 0, r.sw, true, value);
        EXPECT_EQ(found, r.found) << r.name;
        EXPECT_EQ(value, r.value) << r.name;
    }
}

TEST(CmdLineSwitch, CaseMattersOnlyWhenAsked)
{
    std::string value;
    EXPECT_FALSE(getCmdLineSwitchValue(kProgram + " -A=1", 0, 'a', false, value));
    // With the fourth argument true, an upper-case name matches a lower-case character; with false
    // it does not.
    EXPECT_TRUE(getCmdLineSwitchValue(kProgram + " -A=1", 0, 'a', true, value));
    // A zero character is never found.
    EXPECT_FALSE(getCmdLineSwitchValue(kProgram + " -a=1", 0, '\0', true, value));
}

TEST(CmdLineSwitch, UnquotedProgramPathWithMinusBecomesASwitch)
{
    // A folder named my-apps: the path's first word ends at "/", and the name
    // "apps" of the switch word "-apps/Pelora" holds "a", so it is found
    // before -a=Grabbox.
    std::string value;
    ASSERT_TRUE(getCmdLineSwitchValue("opt/my-apps/Pelora -a=Grabbox", 0, 'a', true, value));
    EXPECT_EQ(value, "+");
    // With a blank in an unquoted path no switch is found at all.
    EXPECT_FALSE(getCmdLineSwitchValue("opt/my apps/Pelora -a=Grabbox", 0, 'a', true, value));
    // An absolute path starts with "/": unquoted, the whole line is taken
    // for the program, which is why the start-up quotes argument 0.
    EXPECT_FALSE(getCmdLineSwitchValue("/opt/Pelora -a=Grabbox", 0, 'a', true, value));
}

TEST(StripQuotes, RemovesOneLevel)
{
    // One outer pair of matching quotes, double or single, is removed, and a doubled quote inside
    // becomes one. Text after the closing quote is dropped, so "\"x\"y" gives x. A lone quote or
    // an unquoted text is returned as it is.
    const std::pair<std::string, std::string> rows[] = {
        {"\"-1\"", "-1"}, {"'a''b'", "a'b"}, {"\"x\"y", "x"},        {"Editor", "Editor"},
        {"\"", "\""},     {"", ""},          {"\"a\"\"b\"", "a\"b"}, {"\"\"\"x\"\"\"", "\"x\""},
    };
    for (const auto &[in, out] : rows)
        EXPECT_EQ(stripQuotes(in), out) << in;
}

struct StartRow
{
    const char *params;
    bool grabbox;
    // -2 stands for no usable -p switch; any other value is the number read from it.
    int startMode;
};

TEST(StartRequest, RoleAndStartModeFromTheCommandLine)
{
    // "-a=Editor -p=-1" gives -2 because the unquoted value stops at the minus and is empty.
    // "-p=\"abc\"" is not a number, so it also gives -2. In "-a=Grabbox -p=\"-1\"" the Grabbox
    // role keeps -2 despite the -p switch. "-a Grabbox" has the value "+", so it is not the
    // Grabbox role.
    const StartRow rows[] = {
        {"", false, -2},
        {"-a=grabbox", true, -2},
        {"-A=\"Grabbox\"", true, -2},
        {"/a=Grabbox", true, -2},
        {"-a Grabbox", false, -2},
        {"-a=Editor -p=\"-1\"", false, -1},
        {"-a=Editor -p=-1", false, -2},
        {"-p=\"5\"", false, 5},
        {"-p=\"abc\"", false, -2},
        {"-tc_debug -a=Grabbox", true, -2},
        {"-xap=1", false, 1},
        {"file.htm -a=Grabbox", false, -2},
        {"-a=Grabbox -p=\"-1\"", true, -2},
    };
    for (const auto &r : rows) {
        const StartRequest req = parseStartRequest(kProgram + " " + r.params);
        EXPECT_EQ(req.grabbox, r.grabbox) << r.params;
        EXPECT_EQ(req.startMode, r.startMode) << r.params;
    }
}

TEST(StartRequest, CommandLineRebuiltFromArguments)
{
    // Argument 0 is wrapped in double quotes and the other arguments are joined by single blanks
    // unchanged.
    EXPECT_EQ(buildCommandLine({"/tmp/a p/Pelora", "-a=Editor", "-p=\"-1\""}),
              "\"/tmp/a p/Pelora\" -a=Editor -p=\"-1\"");
    // The program's folder never reaches the switch parser, whatever its name.
    for (const char *program : {"/tmp/a-p/Pelora", "/tmp/&#20013;&#25991; my\"dir/Pelora", "/tmp/-a=Grabbox/Pelora",
                                "/tmp/x \"-p=\"7\"/Pelora"}) {
        // The argument-list overload gives the same results as the text form for each program
        // path, however the path mixes blanks, quotes, minus signs or references.
        const StartRequest editor = parseStartRequest(std::vector<std::string>{program, "-a=Editor", "-p=\"-1\""});
        EXPECT_FALSE(editor.grabbox) << program;
        EXPECT_EQ(editor.startMode, -1) << program;
        EXPECT_TRUE(parseStartRequest(std::vector<std::string>{program, "-a=Grabbox"}).grabbox) << program;
        const StartRequest none = parseStartRequest(std::vector<std::string>{program});
        EXPECT_FALSE(none.grabbox) << program;
        EXPECT_EQ(none.startMode, -2) << program;
    }
}

} // namespace
