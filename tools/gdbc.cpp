// The record compiler: turns readable record sources (XML) into a resource
// database file and dumps a database file back to a source.
//
//     gdbc compile SOURCE... -o OUT.gdb
//     gdbc dump IN.gdb -o SOURCE
//
// Errors name the file and line and make the command fail (exit 1). The
// output is written to a temporary file beside it and renamed over it only
// when complete, so a failure leaves whatever the output names untouched; an
// output that is one of the inputs is refused before anything is read.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "fileio/record_source.h"
#include "misc/class_registry.h"
#include "platform/file_replace.h"
#include "platform/fs.h"

// The record classes the compiler knows.
LINK_REGISTRATION_UNIT(TextRecords)
LINK_REGISTRATION_UNIT(GameDataRecords)
LINK_REGISTRATION_UNIT(UIWindowRecords)
LINK_REGISTRATION_UNIT(UIPartRecords)
LINK_REGISTRATION_UNIT(UIWidgetRecords)
LINK_REGISTRATION_UNIT(UIContainerRecords)
LINK_REGISTRATION_UNIT(CameraRecords)


namespace
{
constexpr int EXIT_ERRORS = 1;
constexpr int EXIT_USAGE = 2;

int Usage(FILE *to = stderr, int status = EXIT_USAGE)
{
	fprintf(to, "usage: gdbc compile SOURCE... -o OUT.gdb\n"
				"       gdbc dump IN.gdb -o SOURCE\n");
	return status;
}

// A folder opens as a stream here but fails on the first read, so it is
// refused by its kind first; the message says why any input was not read.
bool ReadFile(const std::string &path, std::string *bytes, std::string *why)
{
	std::error_code error;
	if (std::filesystem::is_directory(path, error))
	{
		*why = "is a folder, not a file";
		return false;
	}
	std::ifstream in(path, std::ios::binary);
	if (!in)
	{
		*why = std::string("cannot read the file: ") + strerror(errno);
		return false;
	}
	try
	{
		bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
	catch (const std::exception &)
	{
		in.setstate(std::ios::badbit);
	}
	if (in.bad())
	{
		*why = "cannot read the file";
		return false;
	}
	return true;
}

bool WriteFile(const std::string &path, const char *data, size_t size)
{
	return NPlatform::ReplaceSystemFileContents(path.c_str(), data, size);
}

int Fail(const nstl::string &errors)
{
	fputs(errors.c_str(), stderr);
	return EXIT_ERRORS;
}

int FailToWrite(const std::string &path)
{
	return Fail(nstl::string(path.c_str()) + ": cannot write the file: " + strerror(NPlatform::GetLastFileError()) + "\n");
}

int FailToRead(const std::string &path, const std::string &why)
{
	return Fail(nstl::string(path.c_str()) + ": " + why.c_str() + "\n");
}

// The same file under another name counts too; a missing output is no input.
bool IsOneOf(const std::string &output, const std::vector<std::string> &inputs)
{
	for (const std::string &input : inputs)
	{
		std::error_code error;
		if (std::filesystem::equivalent(input, output, error))
			return true;
	}
	return false;
}

int Compile(const std::vector<std::string> &inputs, const std::string &output)
{
	nstl::vector<NDb::SRecordSourceText> sources;
	for (const std::string &path : inputs)
	{
		std::string text;
		std::string why;
		if (!ReadFile(path, &text, &why))
			return FailToRead(path, why);
		NDb::SRecordSourceText source;
		source.name = path.c_str();
		source.text.assign(text.data(), text.size());
		sources.push_back(source);
	}
	nstl::vector<uint8_t> image;
	nstl::string errors;
	if (!NDb::CompileRecordSources(sources, &image, &errors))
		return Fail(errors);
	if (!WriteFile(output, reinterpret_cast<const char *>(image.data()), image.size()))
		return FailToWrite(output);
	return 0;
}

int Dump(const std::string &input, const std::string &output)
{
	std::string bytes;
	std::string why;
	if (!ReadFile(input, &bytes, &why))
		return FailToRead(input, why);
	if (bytes.size() > 0x7fffffffu)
		return FailToRead(input, "file too large");
	nstl::string source;
	nstl::string errors;
	if (!NDb::DumpDatabaseImage(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int>(bytes.size()),
			input.c_str(), &source, &errors))
		return Fail(errors);
	if (!WriteFile(output, source.c_str(), source.size()))
		return FailToWrite(output);
	return 0;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc < 2)
		return Usage();
	const std::string command = argv[1];
	if (command == "--help" || command == "-h")
		return Usage(stdout, 0);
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
	if (IsOneOf(output, inputs))
	{
		fprintf(stderr, "%s: the output is one of the inputs; nothing was written\n", output.c_str());
		return EXIT_ERRORS;
	}
	if (command == "compile")
		return Compile(inputs, output);
	if (command == "dump" && inputs.size() == 1)
		return Dump(inputs[0], output);
	return Usage();
}
