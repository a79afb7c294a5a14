// The light compiler: turns a readable description of animated lights into
// their "Lights" files, one per animated-light record.
//
//     lightc DESCRIPTION -o FOLDER
//
// writes FOLDER/<record> for every light of the description. '#' starts a
// comment line; a light is a section:
//     light RECORD             starts the light of animated-light record RECORD
//     fps F                    key frames per second of local time
//     active START END         the interval in which the light shines, seconds
//     position FRAME X Y Z     a position key (frames ascending per track)
//     colour FRAME R G B       a colour key
//     radius FRAME R           a radius key
// Errors name the line and make the command fail (exit 1) without writing.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "scene/lights/anim_light_info.h"

namespace
{
constexpr int EXIT_ERRORS = 1;

struct SLight
{
	CObj<NGScene::CAnimLightInfo> info = new NGScene::CAnimLightInfo;
};

bool ReadFrame(std::istringstream &in, int16_t *frame)
{
	int value = 0;
	if (!(in >> value) || value < -32768 || value > 32767)
		return false;
	*frame = static_cast<int16_t>(value);
	return true;
}

bool ReadFloats(std::istringstream &in, float *values, int count)
{
	for (int i = 0; i < count; ++i)
		if (!(in >> values[i]) || !std::isfinite(values[i]))
			return false;
	std::string rest;
	return !(in >> rest);
}

bool Compile(std::istream &text, const char *name, std::map<int, SLight> *lights)
{
	std::string line;
	int lineNumber = 0;
	NGScene::CAnimLightInfo *current = nullptr;
	while (std::getline(text, line))
	{
		++lineNumber;
		std::istringstream in(line);
		std::string word;
		if (!(in >> word) || word[0] == '#')
			continue;
		bool ok = true;
		if (word == "light")
		{
			int record = 0;
			ok = (in >> record) && record > 0 && lights->count(record) == 0;
			if (ok)
				current = (*lights)[record].info;
		}
		else if (!current)
			ok = false;
		else if (word == "fps")
			ok = ReadFloats(in, &current->framesPerSecond, 1);
		else if (word == "active")
		{
			float values[2];
			ok = ReadFloats(in, values, 2) && values[0] <= values[1];
			current->activeStart = values[0];
			current->activeEnd = values[1];
		}
		else if (word == "position" || word == "colour")
		{
			NGScene::SVec3Key key{};
			float v[3];
			ok = ReadFrame(in, &key.frame) && ReadFloats(in, v, 3);
			key.value = CVec3(v[0], v[1], v[2]);
			auto &track = word == "position" ? current->positionKeys : current->colorKeys;
			ok = ok && (track.empty() || track.back().frame < key.frame);
			if (ok)
				track.push_back(key);
		}
		else if (word == "radius")
		{
			NGScene::SFloatKey key{};
			ok = ReadFrame(in, &key.frame) && ReadFloats(in, &key.value, 1);
			ok = ok && (current->radiusKeys.empty() || current->radiusKeys.back().frame < key.frame);
			if (ok)
				current->radiusKeys.push_back(key);
		}
		else
			ok = false;
		if (!ok)
		{
			fprintf(stderr, "%s:%d: cannot read \"%s\"\n", name, lineNumber, line.c_str());
			return false;
		}
	}
	for (const auto &[record, light] : *lights)
	{
		// A light that shines must have a key in every track to look up.
		if (light.info->positionKeys.empty() || light.info->colorKeys.empty() || light.info->radiusKeys.empty())
		{
			fprintf(stderr, "%s: light %d needs a position, a colour and a radius key\n", name, record);
			return false;
		}
	}
	return true;
}
} // namespace

int main(int argc, char **argv)
{
	const char *usage = "usage: lightc DESCRIPTION -o FOLDER\n"
						"compiles a description of animated lights into their Lights files FOLDER/<record>\n";
	if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
	{
		fputs(usage, stdout);
		return 0;
	}
	if (argc != 4 || std::string(argv[2]) != "-o")
	{
		fputs(usage, stderr);
		return EXIT_ERRORS;
	}
	std::ifstream text(argv[1]);
	if (!text || std::filesystem::is_directory(argv[1]))
	{
		fprintf(stderr, "lightc: cannot read %s\n", argv[1]);
		return EXIT_ERRORS;
	}
	std::map<int, SLight> lights;
	if (!Compile(text, argv[1], &lights))
		return EXIT_ERRORS;
	for (const auto &[record, light] : lights)
	{
		const nstl::vector<uint8_t> bytes = NGScene::WriteLightsFile(*light.info);
		const std::string path = std::string(argv[3]) + "/" + std::to_string(record);
		std::ofstream out(path, std::ios::binary);
		out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		if (!out)
		{
			fprintf(stderr, "lightc: cannot write %s\n", path.c_str());
			return EXIT_ERRORS;
		}
	}
	return 0;
}
