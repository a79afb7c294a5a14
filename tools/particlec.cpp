// The particle compiler: turns a readable description of particle systems
// into their particle files, one per particle record.
//
//     particlec DESCRIPTION -o FOLDER
//
// writes FOLDER/<record> for every system of the description. '#' starts a
// comment line; a system is a section:
//     particles RECORD          starts the file of particle record RECORD
//     duration SECONDS          an emission older than this shows nothing
//     ticks PER_SECOND          key times are ticks of this rate
//     particle BIRTH DEATH      a particle living from tick BIRTH to DEATH
//     position TICK X Y Z       keys of the last particle (ticks ascending
//     rotation TICK RADIANS       per track; every track needs a key)
//     size TICK WIDTH HEIGHT
//     colour TICK AARRGGBB
//     frame TICK INDEX
//     spray COUNT FIRST STEP LIFE DX DY DZ SPREAD SIZE0 SIZE1 AARRGGBB0 AARRGGBB1
//                               COUNT particles born every STEP ticks from
//                               FIRST, each living LIFE ticks and flying from
//                               the origin to (DX, DY, DZ) turned about the
//                               vertical by the golden angle per particle and
//                               pushed out by SPREAD, growing from SIZE0 to
//                               SIZE1 and fading from colour 0 to colour 1
// Errors name the line and make the command fail (exit 1) without writing.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "effects/particles/particle_file_writer.h"

namespace
{
constexpr int EXIT_ERRORS = 1;

bool ReadTick(std::istringstream &in, int16_t *tick)
{
	long value = 0;
	if (!(in >> value) || value < -32768 || value > 32767)
		return false;
	*tick = static_cast<int16_t>(value);
	return true;
}

bool ReadFloats(std::istringstream &in, float *values, int count)
{
	for (int i = 0; i < count; ++i)
		if (!(in >> values[i]) || !std::isfinite(values[i]))
			return false;
	return true;
}

bool ReadColour(std::istringstream &in, uint32_t *colour)
{
	std::string text;
	if (!(in >> text) || text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
		return false;
	*colour = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
	return true;
}

bool AtEnd(std::istringstream &in)
{
	std::string rest;
	return !(in >> rest);
}

template <class T> bool AddKey(std::vector<std::pair<int16_t, T>> *track, int16_t tick, const T &value)
{
	if (!track->empty() && track->back().first >= tick)
		return false;
	track->push_back({tick, value});
	return true;
}

uint32_t MixColour(uint32_t a, uint32_t b, float f)
{
	uint32_t out = 0;
	for (int shift = 0; shift < 32; shift += 8)
	{
		const float x = float((a >> shift) & 255) * (1 - f) + float((b >> shift) & 255) * f;
		out |= uint32_t(std::lrint(x)) << shift;
	}
	return out;
}

// COUNT particles of a spray; see the header comment.
bool AddSpray(std::istringstream &in, NGScene::SParticleFileSource *file)
{
	long count = 0;
	int16_t first = 0, step = 0, life = 0;
	float v[6];
	uint32_t c0 = 0, c1 = 0;
	if (!(in >> count) || count < 1 || count > 10000 || !ReadTick(in, &first) || !ReadTick(in, &step) || !ReadTick(in, &life) || life <= 0 ||
		!ReadFloats(in, v, 6) || !ReadColour(in, &c0) || !ReadColour(in, &c1))
		return false;
	const float golden = 2.39996323f;
	for (long k = 0; k < count; ++k)
	{
		const long birth = first + k * step;
		if (birth + life > 32767 || birth < -32768)
			return false;
		NGScene::SParticleSource p;
		p.birth = static_cast<int16_t>(birth);
		p.death = static_cast<int16_t>(birth + life);
		const float angle = golden * float(k);
		const float c = std::cos(angle), s = std::sin(angle);
		const CVec3 end(v[0] * c - v[1] * s + v[3] * c, v[0] * s + v[1] * c + v[3] * s, v[2]);
		const int16_t mid = static_cast<int16_t>(birth + life / 2);
		p.positions = {{p.birth, CVec3(0, 0, 0)}, {p.death, end}};
		p.rotations = {{p.birth, 0.0f}, {p.death, angle * 0.25f}};
		p.sizes = {{p.birth, CVec2(v[4], v[4])}, {p.death, CVec2(v[5], v[5])}};
		p.colours = {{p.birth, c0}, {mid, MixColour(c0, c1, 0.5f)}, {p.death, c1}};
		if (mid <= p.birth)
			p.colours = {{p.birth, c0}, {p.death, c1}};
		p.frames = {{p.birth, 0}};
		file->particles.push_back(p);
	}
	return true;
}

bool Compile(std::istream &text, const char *name, std::map<int, NGScene::SParticleFileSource> *files)
{
	std::string line;
	int lineNumber = 0;
	NGScene::SParticleFileSource *current = nullptr;
	while (std::getline(text, line))
	{
		++lineNumber;
		std::istringstream in(line);
		std::string word;
		if (!(in >> word) || word[0] == '#')
			continue;
		bool ok = true;
		NGScene::SParticleSource *particle = current && !current->particles.empty() ? &current->particles.back() : nullptr;
		int16_t tick = 0;
		float v[3];
		if (word == "particles")
		{
			int record = 0;
			ok = (in >> record) && record > 0 && files->count(record) == 0 && AtEnd(in);
			if (ok)
				current = &(*files)[record];
		}
		else if (!current)
			ok = false;
		else if (word == "duration")
			ok = ReadFloats(in, &current->duration, 1) && AtEnd(in);
		else if (word == "ticks")
			ok = ReadFloats(in, &current->ticksPerSecond, 1) && current->ticksPerSecond > 0 && AtEnd(in);
		else if (word == "particle")
		{
			NGScene::SParticleSource p;
			ok = ReadTick(in, &p.birth) && ReadTick(in, &p.death) && p.birth < p.death && AtEnd(in);
			if (ok)
				current->particles.push_back(p);
		}
		else if (word == "spray")
			ok = AddSpray(in, current) && AtEnd(in);
		else if (!particle)
			ok = false;
		else if (word == "position")
			ok = ReadTick(in, &tick) && ReadFloats(in, v, 3) && AtEnd(in) && AddKey(&particle->positions, tick, CVec3(v[0], v[1], v[2]));
		else if (word == "rotation")
			ok = ReadTick(in, &tick) && ReadFloats(in, v, 1) && AtEnd(in) && AddKey(&particle->rotations, tick, v[0]);
		else if (word == "size")
			ok = ReadTick(in, &tick) && ReadFloats(in, v, 2) && AtEnd(in) && AddKey(&particle->sizes, tick, CVec2(v[0], v[1]));
		else if (word == "colour")
		{
			uint32_t colour = 0;
			ok = ReadTick(in, &tick) && ReadColour(in, &colour) && AtEnd(in) && AddKey(&particle->colours, tick, colour);
		}
		else if (word == "frame")
		{
			int16_t frame = 0;
			ok = ReadTick(in, &tick) && ReadTick(in, &frame) && AtEnd(in) && AddKey(&particle->frames, tick, frame);
		}
		else
			ok = false;
		if (!ok)
		{
			fprintf(stderr, "%s:%d: cannot read \"%s\"\n", name, lineNumber, line.c_str());
			return false;
		}
	}
	for (const auto &[record, file] : *files)
	{
		if (!(file.ticksPerSecond > 0))
		{
			fprintf(stderr, "%s: particles %d need a tick rate\n", name, record);
			return false;
		}
		for (size_t i = 0; i < file.particles.size(); ++i)
		{
			const NGScene::SParticleSource &p = file.particles[i];
			if (p.positions.empty() || p.rotations.empty() || p.sizes.empty() || p.colours.empty() || p.frames.empty())
			{
				fprintf(stderr, "%s: particle %zu of %d needs a key in every track\n", name, i, record);
				return false;
			}
		}
	}
	return true;
}
} // namespace

int main(int argc, char **argv)
{
	const char *usage = "usage: particlec DESCRIPTION -o FOLDER\n"
						"compiles a description of particle systems into their particle files FOLDER/<record>\n";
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
		fprintf(stderr, "particlec: cannot read %s\n", argv[1]);
		return EXIT_ERRORS;
	}
	std::map<int, NGScene::SParticleFileSource> files;
	if (!Compile(text, argv[1], &files))
		return EXIT_ERRORS;
	for (const auto &[record, file] : files)
	{
		const std::vector<uint8_t> bytes = NGScene::WriteParticleFile(file);
		const std::string path = std::string(argv[3]) + "/" + std::to_string(record);
		std::ofstream out(path, std::ios::binary);
		out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		if (!out)
		{
			fprintf(stderr, "particlec: cannot write %s\n", path.c_str());
			return EXIT_ERRORS;
		}
	}
	return 0;
}
