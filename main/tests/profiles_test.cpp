// Player profiles: folders found or created from player names, the GUID-named
// folders of names that are not file names, "name.txt", the templates, the
// console commands and the configuration files of a profile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/console_registry.h"
#include "console/tests/console_test_helpers.h"
#include "main/config_files.h"
#include "main/profiles.h"
#include "main/tests/kept_console_var.h"
#include "misc/string_utils.h"
#include "platform/debug_output.h"

namespace NProfilesTest
{
using namespace NConsoleTest;
namespace fs = std::filesystem;

// Both templates end in CRLF and are compared byte for byte with the copies. Running this line
// sets template_user_var to the text "from_template", which shows that the copied "user.cfg" was
// also loaded.
const char TEMPLATE_USER[] = "setvar template_user_var = from_template\r\n";
const char TEMPLATE_INPUT[] = "// key bindings of new profiles\r\n";

// Runs the line as if typed in the console. What a command answers is not returned here; tests
// read it afterwards with DrainChannel(2).
void RunLine(const char *line)
{
	NGlobal::ProcessCommandLine(NStr::ToWideString(line));
}

std::string Narrow(const nstl::wstring &text)
{
	nstl::string narrow;
	NStr::ToNarrow(narrow, text);
	return narrow.c_str();
}

// Builds the expected "name.txt": the bytes FF FE, then two bytes per UTF-16 unit, low byte first,
// with no terminator. "A:B" gives FF FE 41 00 3A 00 42 00, eight bytes in all.
std::string NameFileBytes(const std::u16string &name)
{
	std::string bytes = "\xFF\xFE";
	for (char16_t c : name)
	{
		bytes.push_back(static_cast<char>(c & 0xFF));
		bytes.push_back(static_cast<char>(c >> 8));
	}
	return bytes;
}

// "..\Profiles\" + "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (upper-case hex) + "\": the GUID part, or empty.
std::string GuidFolderEntry(const std::string &folder)
{
	// The prefix has 12 characters, so a matching folder is 12 + 36 + 1 = 49 long. The length is
	// tested first, which keeps back() from being called on an empty string.
	const std::string prefix = "..\\Profiles\\";
	const size_t guidLength = 36;
	if (folder.size() != prefix.size() + guidLength + 1 || folder.compare(0, prefix.size(), prefix) != 0 || folder.back() != '\\')
		return "";
	const std::string guid = folder.substr(prefix.size(), guidLength);
	for (size_t i = 0; i < guid.size(); ++i)
	{
		// Groups of 8, 4, 4, 4 and 12 digits put the dashes at 8, 13, 18 and 23. The other 32
		// places must be digits or upper-case A to F; a lower-case letter makes the result empty.
		const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
		const char c = guid[i];
		if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
			return "";
	}
	return guid;
}

// Shared by the hook function and the tests. SetUp clears it, so a test sees just the loads made
// during its own run.
std::vector<std::string> keyBindingLoads;
void RecordKeyBindingLoad(const char *path)
{
	keyBindingLoads.push_back(path);
}

// A working folder "work" with "data" in it and the profiles folder beside
// it, holding the templates in "default".
class ProfilesTest : public ::testing::Test
{
protected:
	// The tests switch profiles: the name is put back for the tests after.
	const NKeptConsoleVarTest::CKeptVar profileName{PROFILE_NAME_VAR};
	// Declared before folderChange and therefore destroyed after it, since members go in reverse
	// order.
	CScratchFolder scratch;
	std::unique_ptr<CFolderChange> folderChange;

	void SetUp() override
	{
		fs::create_directories(scratch / "work/data");
		fs::create_directories(scratch / "Profiles/default");
		WriteFileBytes(scratch / "Profiles/default/user.cfg", TEMPLATE_USER);
		WriteFileBytes(scratch / "Profiles/default/input.cfg", TEMPLATE_INPUT);
		// From inside "work" the relative path "..\Profiles\" leads to the scratch "Profiles"
		// folder, so real profiles are not touched.
		folderChange = std::make_unique<CFolderChange>(scratch / "work");
		NGlobal::SetVar(PROFILE_NAME_VAR, NGlobal::CValue(DEFAULT_PROFILE_NAME), NGlobal::STORE_KEEP);
		keyBindingLoads.clear();
		// Drops lines left in the channel by earlier work, because tests compare its whole
		// contents.
		DrainChannel(2);
	}
	void TearDown() override
	{
		// Variables loaded from a test's "user.cfg" would otherwise still be set in the next test.
		NGlobal::ResetStoreLevel(NGlobal::STORE_USER);
		folderChange.reset();
	}

	std::string Profiles(const std::string &relative = "") const { return scratch / ("Profiles/" + relative); }
	std::set<std::string> ProfileEntries() const
	{
		std::set<std::string> names;
		for (const fs::directory_entry &entry : fs::directory_iterator(Profiles()))
			names.insert(entry.path().filename().string());
		return names;
	}
};

TEST_F(ProfilesTest, NewProfileGetsTemplatesOnce)
{
	EXPECT_EQ("..\\Profiles\\Alice\\", std::string(FindProfileFolder(u"Alice").c_str()));
	EXPECT_EQ(TEMPLATE_USER, ReadFileBytes(Profiles("Alice/user.cfg")));
	EXPECT_EQ(TEMPLATE_INPUT, ReadFileBytes(Profiles("Alice/input.cfg")));

	// With its "user.cfg" in place the profile is found without copying.
	WriteFileBytes(Profiles("Alice/input.cfg"), "bind own\r\n");
	EXPECT_EQ("..\\Profiles\\Alice\\", std::string(FindProfileFolder(u"Alice").c_str()));
	EXPECT_EQ("bind own\r\n", ReadFileBytes(Profiles("Alice/input.cfg")));
}

TEST_F(ProfilesTest, FolderWithoutUserConfigGetsTemplatesAgain)
{
	// The missing "user.cfg" is what marks the profile as incomplete. Both templates are then
	// copied, and the existing "input.cfg" is overwritten rather than kept.
	fs::create_directories(Profiles("Bob"));
	WriteFileBytes(Profiles("Bob/input.cfg"), "bind old\r\n");
	EXPECT_TRUE(EnsureProfile(u"Bob"));
	EXPECT_EQ(TEMPLATE_USER, ReadFileBytes(Profiles("Bob/user.cfg")));
	EXPECT_EQ(TEMPLATE_INPUT, ReadFileBytes(Profiles("Bob/input.cfg")));
}

TEST_F(ProfilesTest, TemplateProfileIsNeverCopiedOntoItself)
{
	// Without its "user.cfg" the template folder meets the condition for copying, with itself as
	// the source. The lookup must still return it and leave "input.cfg" intact.
	fs::remove(Profiles("default/user.cfg"));
	EXPECT_EQ("..\\Profiles\\default\\", std::string(FindProfileFolder(u"default").c_str()));
	EXPECT_EQ(TEMPLATE_INPUT, ReadFileBytes(Profiles("default/input.cfg")));
}

TEST_F(ProfilesTest, NameThatIsNoFileNameGetsGuidFolder)
{
	// Covers a colon, a very long name, device names, dot folders, both separators, a wildcard and
	// a space. The long name has 251 characters.
	const std::u16string names[] = {u"A:B", std::u16string(251, u'x'), u"con", u"lpt1", u"..", u".", u"a\\b", u"a/b", u"*", u"two words"};
	for (const std::u16string &name : names)
	{
		SCOPED_TRACE(Narrow(nstl::wstring(name.c_str())));
		// Taken before the lookup, since FindProfileFolder creates the folder as a side effect.
		const std::set<std::string> before = ProfileEntries();
		const std::string folder = FindProfileFolder(nstl::wstring(name.c_str())).c_str();
		const std::string entry = GuidFolderEntry(folder);
		// Stops the test here: with an empty entry the paths below would point into the profiles
		// folder itself.
		ASSERT_FALSE(entry.empty()) << folder;
		EXPECT_EQ(NameFileBytes(name), ReadFileBytes(Profiles(entry + "/name.txt")));
		EXPECT_EQ(TEMPLATE_USER, ReadFileBytes(Profiles(entry + "/user.cfg")));
		EXPECT_EQ(TEMPLATE_INPUT, ReadFileBytes(Profiles(entry + "/input.cfg")));

		// Found again by its "name.txt"; exactly one folder was added.
		EXPECT_EQ(folder, std::string(FindProfileFolder(nstl::wstring(name.c_str())).c_str()));
		std::set<std::string> after = ProfileEntries();
		// Without the new entry the set must equal the earlier one. This fails if the second
		// lookup made another folder, and also if the first one reused a folder that was already
		// there.
		after.erase(entry);
		EXPECT_EQ(before, after);
	}
}

TEST_F(ProfilesTest, ListShowsNameFileTextOrFolderName)
{
	fs::create_directories(Profiles("Plain"));
	fs::create_directories(Profiles("Long"));
	// The folder is called "Long" but its "name.txt" holds 100 letters. The list must show that
	// text, cut to 63 characters, and not the folder name.
	WriteFileBytes(Profiles("Long/name.txt"), NameFileBytes(std::u16string(100, u'n')));
	// A plain file beside the profile folders must not be listed as a profile.
	WriteFileBytes(Profiles("global.cfg"), "");

	nstl::list<nstl::wstring> names;
	// ListProfiles must replace what the list held, so this entry may not appear in the result.
	names.push_back(u"stale");
	ListProfiles(&names);
	// Ignores the order of the folders but keeps duplicates, so a profile listed twice would fail
	// the comparison.
	std::multiset<std::string> listed;
	for (const nstl::wstring &name : names)
		listed.insert(Narrow(name));
	EXPECT_EQ((std::multiset<std::string>{"Plain", "default", std::string(63, 'n')}), listed);
}

TEST_F(ProfilesTest, RemoveProfileOnlyRemovesProfileFolders)
{
	EnsureProfile(u"Alice");
	// Looked up before the removal and kept, because asking again afterwards would create a new
	// folder for the name.
	const std::string guidFolder = FindProfileFolder(u"A:B").c_str();

	RunLine("remove_profile Alice");
	EXPECT_FALSE(fs::exists(Profiles("Alice")));
	RunLine("remove_profile A:B");
	// Skips the 12 characters of "..\Profiles\" and takes the 36 of the GUID, leaving out the
	// closing backslash.
	EXPECT_FALSE(fs::exists(Profiles(guidFolder.substr(12, 36))));

	// The templates and everything outside the profiles folder stay.
	for (const char *line : {"remove_profile default", "remove_profile Default", "remove_profile ..", "remove_profile .",
			 "remove_profile ..\\work", "remove_profile ../work", "remove_profile *"})
	{
		SCOPED_TRACE(line);
		RunLine(line);
		// Checked after each line, so the trace names the command that did the damage. Both
		// "..\work" and "../work" lead from the profiles folder to the working folder beside it.
		EXPECT_TRUE(fs::exists(Profiles("default/user.cfg")));
		EXPECT_TRUE(fs::exists(scratch / "work/data"));
	}
	// Also shows that refusing a name such as ".." or "*" does not leave a new GUID folder behind.
	EXPECT_EQ((std::set<std::string>{"default"}), ProfileEntries());

	// Clears whatever the refused removals wrote, so that just the two usage lines are compared.
	DrainChannel(2);
	RunLine("remove_profile");
	RunLine("remove_profile a b");
	EXPECT_EQ((std::vector<std::string>{"Usage : remove_profile <user name>", "Usage : remove_profile <user name>"}),
		DrainChannel(2));
}

TEST_F(ProfilesTest, ChangeProfileLoadsTheNewProfile)
{
	// Two names are refused with the usage line, and the current profile stays as it was.
	RunLine("change_profile Carol Dave");
	EXPECT_EQ((std::vector<std::string>{"Usage: change_profile <user name>"}), DrainChannel(2));
	EXPECT_EQ("default", Narrow(GetProfileName()));

	fs::create_directories(Profiles("Carol"));
	WriteFileBytes(Profiles("Carol/user.cfg"), "setvar carol_var = 7\r\n");
	// Stands for a setting of the old profile, which must be gone after the switch.
	NGlobal::SetVar("previous_user_var", NGlobal::CValue(1), NGlobal::STORE_USER);
	// "Carol" has a "user.cfg", so no templates are copied and she has no "input.cfg". The hook is
	// still called with its path.
	const SKeyBindingFileHooks previous = SetKeyBindingFileHooks({&RecordKeyBindingLoad, nullptr});

	RunLine("change_profile Carol");
	SetKeyBindingFileHooks(previous);
	EXPECT_EQ("Carol", Narrow(GetProfileName()));
	EXPECT_EQ(7.0f, NGlobal::GetVar("carol_var", NGlobal::CValue()).GetFloat());
	// GetVar returns the given fallback when the variable does not exist: -1 means it was dropped,
	// 1 would mean it survived.
	EXPECT_EQ(-1.0f, NGlobal::GetVar("previous_user_var", NGlobal::CValue(-1)).GetFloat());
	EXPECT_EQ((std::vector<std::string>{"..\\Profiles\\Carol\\input.cfg"}), keyBindingLoads);
}

TEST_F(ProfilesTest, GlobalConfigNamesTheProfileAndIsWrittenBack)
{
	// Loading this one line has to set the name, create the profile from the templates and then
	// run its "user.cfg".
	WriteFileBytes(Profiles("global.cfg"), "setvar profile_name = Erin\r\n");
	LoadGlobalConfig();
	EXPECT_EQ("Erin", Narrow(GetProfileName()));
	EXPECT_EQ(TEMPLATE_USER, ReadFileBytes(Profiles("Erin/user.cfg")));
	EXPECT_EQ("from_template", Narrow(NGlobal::GetVar("template_user_var", NGlobal::CValue()).GetString()));

	// STORE_KEEP changes the value but not where the variable is stored, so it is still saved to
	// the profile's "user.cfg" and not to "global.cfg".
	NGlobal::SetVar("template_user_var", NGlobal::CValue("changed"), NGlobal::STORE_KEEP);
	EXPECT_TRUE(SaveConfig());
	EXPECT_NE(std::string::npos, ReadFileBytes(Profiles("global.cfg")).find("setvar profile_name = Erin\r\n"));
	EXPECT_NE(std::string::npos, ReadFileBytes(Profiles("Erin/user.cfg")).find("setvar template_user_var = changed\r\n"));
}
// The first start: no "global.cfg" and a new profile whose templates are
// missing too. None of that is an error, so nothing is said about it.
TEST_F(ProfilesTest, FirstStartWithoutConfigurationFilesSaysNothing)
{
	fs::remove(Profiles("default/user.cfg"));
	fs::remove(Profiles("default/input.cfg"));
	NGlobal::SetVar(PROFILE_NAME_VAR, NGlobal::CValue("Newcomer"), NGlobal::STORE_KEEP);
	std::vector<std::string> debugLines;
	// The sink writes to a local vector by reference, so the previous one must be put back before
	// this function returns.
	const NPlatform::TDebugSink previous = NPlatform::SetDebugSink([&](const char *text) { debugLines.push_back(text); });
	LoadGlobalConfig();
	NPlatform::SetDebugSink(previous);
	EXPECT_EQ(std::vector<std::string>(), DrainChannel(2));
	EXPECT_EQ(std::vector<std::string>(), debugLines);

	// Asked for by name, a missing file is still reported, once.
	RunLine("exec missing.cfg");
	EXPECT_EQ((std::vector<std::string>{"Can't open ..\\missing.cfg"}), DrainChannel(2));
}
} // namespace NProfilesTest
