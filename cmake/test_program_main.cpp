// The entry of a folder's test program. Each test file of the folder is still
// a program of its own by name: build/bin/test_<label>_<file> is a link to the
// folder's program, which then runs only the tests written in <file>.cpp
// (intersected with any --gtest_filter given). Called by its own name, the
// program runs every test of the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace
{
std::string BaseName(const std::string &path)
{
	const size_t slash = path.find_last_of('/');
	return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string &path)
{
	std::string name = BaseName(path);
	const size_t dot = name.find_last_of('.');
	return dot == std::string::npos ? name : name.substr(0, dot);
}

// GoogleTest's patterns: '*' any run of characters, '?' any one.
bool MatchesPattern(const char *pattern, const char *name)
{
	for (;; ++pattern, ++name)
	{
		if (*pattern == '*')
		{
			for (const char *rest = name;; ++rest)
			{
				if (MatchesPattern(pattern + 1, rest))
					return true;
				if (*rest == '\0')
					return false;
			}
		}
		if (*pattern == '\0')
			return *name == '\0';
		if (*name == '\0' || (*pattern != '?' && *pattern != *name))
			return false;
	}
}

bool MatchesAny(const std::string &patterns, const std::string &name)
{
	size_t start = 0;
	while (start <= patterns.size())
	{
		size_t end = patterns.find(':', start);
		if (end == std::string::npos)
			end = patterns.size();
		if (MatchesPattern(patterns.substr(start, end - start).c_str(), name.c_str()))
			return true;
		start = end + 1;
	}
	return false;
}

// A --gtest_filter: "positive[:positive...][-negative[:negative...]]".
bool PassesFilter(const std::string &filter, const std::string &name)
{
	const size_t dash = filter.find('-');
	std::string positive = filter.substr(0, dash);
	if (positive.empty())
		positive = "*";
	if (!MatchesAny(positive, name))
		return false;
	return dash == std::string::npos || !MatchesAny(filter.substr(dash + 1), name);
}

// Building a test file's object alone does not link the folder's program:
// say so when the file is newer than the program that is about to run it.
void WarnWhenOlderThan(const char *source)
{
	struct stat program, file;
	if (stat("/proc/self/exe", &program) != 0 || stat(source, &file) != 0)
		return;
	if (file.st_mtime > program.st_mtime)
		std::fprintf(stderr, "warning: %s changed after this test program was linked: build the folder's tests_* program\n",
			source);
}

// The file a link name stands for: "test_<label>_<file>" of this program's label.
bool LinkedFile(const std::string &programName, std::string *file)
{
	const std::string prefix = std::string("test_") + ENGINE_TEST_LABEL + "_";
	if (programName.compare(0, prefix.size(), prefix) != 0 || programName.size() == prefix.size())
		return false;
	*file = programName.substr(prefix.size());
	return true;
}
} // namespace

int main(int argc, char **argv)
{
	testing::InitGoogleTest(&argc, argv);
	std::string file;
	if (argc < 1 || !LinkedFile(BaseName(argv[0]), &file))
		return RUN_ALL_TESTS();

	const std::string filter = GTEST_FLAG_GET(filter);
	testing::UnitTest &unit = *testing::UnitTest::GetInstance();
	int ofFile = 0;
	std::string chosen;
	for (int s = 0; s < unit.total_test_suite_count(); ++s)
	{
		const testing::TestSuite &suite = *unit.GetTestSuite(s);
		for (int t = 0; t < suite.total_test_count(); ++t)
		{
			const testing::TestInfo &test = *suite.GetTestInfo(t);
			if (test.file() == nullptr || Stem(test.file()) != file)
				continue;
			if (ofFile++ == 0)
				WarnWhenOlderThan(test.file());
			const std::string name = std::string(suite.name()) + "." + test.name();
			if (!PassesFilter(filter, name))
				continue;
			if (!chosen.empty())
				chosen += ':';
			chosen += name;
		}
	}
	if (ofFile == 0)
	{
		std::fprintf(stderr, "%s: no test of %s.cpp is linked into this program\n", argv[0], file.c_str());
		return 1;
	}
	// Nothing of this file passes the filter given: run nothing, as a program
	// of its own would have.
	GTEST_FLAG_SET(filter, chosen.empty() ? "-*" : chosen);
	return RUN_ALL_TESTS();
}
