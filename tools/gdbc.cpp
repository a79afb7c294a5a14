// The record compiler: turns readable record sources (XML) into a resource
// database file and dumps a database file back to a source.
//
//     gdbc compile SOURCE... -o OUT.gdb
//     gdbc dump IN.gdb -o SOURCE
//
// Errors name the file and line and make the command fail; nothing is
// written then, and an output left from an earlier run is removed so that a
// build never goes on with stale records.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fileio/record_source.h"
#include "misc/class_registry.h"

// The record classes the compiler knows.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
constexpr int EXIT_ERRORS = 1;
constexpr int EXIT_USAGE = 2;

int Usage()
{
	fprintf(stderr, "usage: gdbc compile SOURCE... -o OUT.gdb\n"
					"       gdbc dump IN.gdb -o SOURCE\n");
	return EXIT_USAGE;
}

bool ReadFile(const std::string &path, std::string *bytes)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return !in.bad();
}

bool WriteFile(const std::string &path, const char *data, size_t size)
{
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out.write(data, static_cast<std::streamsize>(size));
	out.close();
	return static_cast<bool>(out);
}

int Fail(const std::string &output, const nstl::string &errors)
{
	fputs(errors.c_str(), stderr);
	std::remove(output.c_str());
	return EXIT_ERRORS;
}

int Compile(const std::vector<std::string> &inputs, const std::string &output)
{
	nstl::vector<NDb::SRecordSourceText> sources;
	for (const std::string &path : inputs)
	{
		std::string text;
		if (!ReadFile(path, &text))
			return Fail(output, nstl::string(path.c_str()) + ": cannot read the file\n");
		NDb::SRecordSourceText source;
		source.name = path.c_str();
		source.text.assign(text.data(), text.size());
		sources.push_back(source);
	}
	nstl::vector<uint8_t> image;
	nstl::string errors;
	if (!NDb::CompileRecordSources(sources, &image, &errors))
		return Fail(output, errors);
	if (!WriteFile(output, reinterpret_cast<const char *>(image.data()), image.size()))
		return Fail(output, nstl::string(output.c_str()) + ": cannot write the file\n");
	return 0;
}

int Dump(const std::string &input, const std::string &output)
{
	std::string bytes;
	if (!ReadFile(input, &bytes))
		return Fail(output, nstl::string(input.c_str()) + ": cannot read the file\n");
	if (bytes.size() > 0x7fffffffu)
		return Fail(output, nstl::string(input.c_str()) + ": file too large\n");
	nstl::string source;
	nstl::string errors;
	if (!NDb::DumpDatabaseImage(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()),
			input.c_str(), &source, &errors))
		return Fail(output, errors);
	if (!WriteFile(output, source.c_str(), source.size()))
		return Fail(output, nstl::string(output.c_str()) + ": cannot write the file\n");
	return 0;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc < 2)
		return Usage();
	const std::string command = argv[1];
	std::vector<std::string> inputs;
	std::string output;
	for (int i = 2; i < argc; ++i)
	{
		const std::string arg = argv[i];
		if (arg == "-o")
		{
			if (i + 1 >= argc || !output.empty())
				return Usage();
			output = argv[++i];
		}
		else
			inputs.push_back(arg);
	}
	if (output.empty() || inputs.empty())
		return Usage();
	if (command == "compile")
		return Compile(inputs, output);
	if (command == "dump" && inputs.size() == 1)
		return Dump(inputs[0], output);
	return Usage();
}
