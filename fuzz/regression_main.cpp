// Runs a fuzz target's entry over every kept input: the seeds it starts from
// and the inputs that once made it fail. Each input is one test case, so a
// failure names the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Folders and single files, separated by '|': written by CMake for each
// target into a file of its own, so that this file compiles once for all of them.
extern const char *const fuzzKeptInputs;

namespace
{
std::vector<std::filesystem::path> KeptInputs()
{
	std::vector<std::filesystem::path> files;
	const std::string listed = fuzzKeptInputs;
	size_t start = 0;
	while (start <= listed.size())
	{
		size_t end = listed.find('|', start);
		if (end == std::string::npos)
			end = listed.size();
		const std::filesystem::path place = listed.substr(start, end - start);
		if (std::filesystem::is_directory(place))
		{
			for (const auto &entry : std::filesystem::directory_iterator(place))
				if (entry.is_regular_file())
					files.push_back(entry.path());
		}
		else if (std::filesystem::is_regular_file(place))
			files.push_back(place);
		start = end + 1;
	}
	std::sort(files.begin(), files.end());
	return files;
}

class CKeptInput : public testing::TestWithParam<std::filesystem::path>
{
};

TEST_P(CKeptInput, IsHandledWithoutFault)
{
	std::ifstream in(GetParam(), std::ios::binary);
	ASSERT_TRUE(in) << GetParam();
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	// The target aborts (or the sanitizers report) on a fault; reaching the end is the pass.
	EXPECT_EQ(0, LLVMFuzzerTestOneInput(bytes.data(), bytes.size()));
}

std::string CaseName(const testing::TestParamInfo<std::filesystem::path> &info)
{
	std::string name = info.param.parent_path().parent_path().filename().string() + "_" + info.param.filename().string();
	for (char &c : name)
		if (!isalnum(static_cast<unsigned char>(c)))
			c = '_';
	return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Kept, CKeptInput, testing::ValuesIn(KeptInputs()), CaseName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CKeptInput);
} // namespace
