// The terrain compiler: turns a readable terrain description into the
// terrain information file of one map floor ("TerrainInfo/<map>").
//
//     terrainc DESCRIPTION -o OUT
//
// A description is a list of sections; '#' starts a comment line.
//     size W H                 tiles along x and y (1 to 256)
//     tile C RECORD ORDER      the character C stands for the adventure-map
//                              tile record RECORD; ORDER orders the layers
//                              of one class as the record does
//     ground                   H rows of W characters: the ground tile of each tile
//     roads                    H rows of W characters: a road tile or '.'
//     levels                   H + 1 rows of W + 1 characters, the corner levels:
//                              '~' 0 (deep water), '-' 8 (shallow), '.' 16 (ground),
//                              '^' 32 (one cliff step up), '#' 48 (two steps)
//     heights                  H + 1 rows of W + 1 digits: the corner's rise
//                              over its level, 0.25 world units a digit
//     ramps                    H + 1 rows of W + 1 characters: 'r' marks a ramp corner
//     decorations              H rows of W digits: the tile's decoration byte
// Errors name the line and make the command fail (exit 1) without writing.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/bin_saver.h"
#include "fileio/data_stream.h"
#include "fileio/resource_db.h"
#include "fileio/structure_saver.h"
#include "misc/class_registry.h"
#include "world/records/db_map_tile.h"
#include "world/rules/terrain_info.h"

LINK_REGISTRATION_UNIT(GameDataRecords)

namespace
{
constexpr int EXIT_ERRORS = 1;
constexpr int EXIT_USAGE = 2;

struct SParser
{
	std::vector<std::string> lines;
	size_t next = 0;
	std::string error;

	bool Fail(const std::string &what)
	{
		error = "line " + std::to_string(next) + ": " + what;
		return false;
	}
	// The next line that is neither empty nor a comment.
	bool NextLine(std::string *line)
	{
		while (next < lines.size())
		{
			*line = lines[next++];
			while (!line->empty() && (line->back() == '\r' || line->back() == ' ' || line->back() == '\t'))
				line->pop_back();
			if (!line->empty() && (*line)[0] != '#')
				return true;
		}
		return false;
	}
	// rows lines of exactly columns characters each.
	bool ReadGrid(int columns, int rows, std::vector<std::string> *grid)
	{
		grid->clear();
		std::string line;
		for (int i = 0; i < rows; ++i)
		{
			if (!NextLine(&line))
				return Fail("the grid ends after " + std::to_string(i) + " of " + std::to_string(rows) + " rows");
			if (int(line.size()) != columns)
				return Fail("a row of " + std::to_string(line.size()) + " characters where " + std::to_string(columns) + " are due");
			grid->push_back(line);
		}
		return true;
	}
};

struct STileKind
{
	int32_t record = 0;
	int32_t order = 0;
};

bool LevelOf(char c, uint8_t *level)
{
	switch (c)
	{
	case '~': *level = 0; return true;
	case '-': *level = 8; return true;
	case '.': *level = 16; return true;
	case '^': *level = 32; return true;
	case '#': *level = 48; return true;
	default: return false;
	}
}

bool Parse(SParser &parser, NVisit::STerrainInfo *info)
{
	std::map<char, STileKind> kinds;
	std::vector<std::string> ground, roads, levels, heights, ramps, decorations;
	int columns = 0;
	int rows = 0;
	std::string line;
	while (parser.NextLine(&line))
	{
		std::istringstream words(line);
		std::string section;
		words >> section;
		if (section == "size")
		{
			if (!(words >> columns >> rows) || columns < 1 || rows < 1 || columns > NVisit::TERRAIN_MAX_SIDE || rows > NVisit::TERRAIN_MAX_SIDE)
				return parser.Fail("size needs two numbers from 1 to 256");
			continue;
		}
		if (section == "tile")
		{
			std::string symbol;
			STileKind kind;
			if (!(words >> symbol >> kind.record >> kind.order) || symbol.size() != 1 || kind.record <= 0)
				return parser.Fail("tile needs a character, a record number and an order");
			kinds[symbol[0]] = kind;
			continue;
		}
		if (columns == 0)
			return parser.Fail("the size comes before the grids");
		bool read = false;
		if (section == "ground")
			read = parser.ReadGrid(columns, rows, &ground);
		else if (section == "roads")
			read = parser.ReadGrid(columns, rows, &roads);
		else if (section == "levels")
			read = parser.ReadGrid(columns + 1, rows + 1, &levels);
		else if (section == "heights")
			read = parser.ReadGrid(columns + 1, rows + 1, &heights);
		else if (section == "ramps")
			read = parser.ReadGrid(columns + 1, rows + 1, &ramps);
		else if (section == "decorations")
			read = parser.ReadGrid(columns, rows, &decorations);
		else
			return parser.Fail("unknown section \"" + section + "\"");
		if (!read)
			return false;
	}
	if (columns == 0)
		return parser.Fail("no size");
	info->layers.clear();
	info->SetDefault(columns, rows);
	// Every tile kind used becomes a layer, ordered as the records order them.
	auto layerOf = [&](char c) -> NVisit::STerrainLayer * {
		const auto found = kinds.find(c);
		if (found == kinds.end())
			return nullptr;
		NDb::SAdvMapTile *tile = NDb::GetOrCreate<NDb::SAdvMapTile>(found->second.record);
		tile->layerOrder = found->second.order;
		return info->FindOrAddLayer(tile);
	};
	for (const std::vector<std::string> *grid : {&ground, &roads})
		for (int y = 0; y < int(grid->size()); ++y)
			for (int x = 0; x < columns; ++x)
			{
				const char c = (*grid)[y][x];
				if (grid == &roads && c == '.')
					continue;
				if (!layerOf(c))
				{
					parser.next = 0;
					return parser.Fail(std::string("the character '") + c + "' names no tile");
				}
				// Looked up again: adding a layer may have moved the others.
				layerOf(c)->mask[y][x] = 255;
			}
	for (int y = 0; y <= rows; ++y)
		for (int x = 0; x <= columns; ++x)
		{
			if (!levels.empty() && !LevelOf(levels[y][x], &info->levels[y][x]))
				return parser.Fail(std::string("the level character '") + levels[y][x] + "' is unknown");
			int rise = 0;
			if (!heights.empty())
			{
				if (heights[y][x] < '0' || heights[y][x] > '9')
					return parser.Fail("heights are digits");
				rise = heights[y][x] - '0';
			}
			// The stored height carries the level's elevation (16 levels are 2 units).
			info->heights[y][x] = float(info->levels[y][x]) * 0.125f + 0.25f * float(rise);
			if (!ramps.empty())
				info->ramps[y][x] = ramps[y][x] == 'r' ? 1 : 0;
		}
	for (int y = 0; y < int(decorations.size()); ++y)
		for (int x = 0; x < columns; ++x)
		{
			if (decorations[y][x] < '0' || decorations[y][x] > '9')
				return parser.Fail("decorations are digits");
			info->decorations[y][x] = uint8_t(decorations[y][x] - '0');
		}
	return true;
}

int Usage(FILE *to = stderr, int status = EXIT_USAGE)
{
	fprintf(to, "usage: terrainc DESCRIPTION -o OUT\n");
	return status;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h"))
		return Usage(stdout, 0);
	if (argc != 4 || std::string(argv[2]) != "-o")
		return Usage();
	std::ifstream in(argv[1]);
	if (!in)
	{
		fprintf(stderr, "%s: cannot read the file\n", argv[1]);
		return EXIT_ERRORS;
	}
	SParser parser;
	for (std::string line; std::getline(in, line);)
		parser.lines.push_back(line);
	NVisit::STerrainInfo info;
	if (!Parse(parser, &info))
	{
		fprintf(stderr, "%s: %s\n", argv[1], parser.error.c_str());
		return EXIT_ERRORS;
	}
	CMemoryStream stream;
	{
		CObj<IBinSaver> saver = CreateStructureSaver(&stream, SAVER_WRITE);
		saver->AddStruct(1, &info);
	}
	const std::string temporary = std::string(argv[3]) + ".partial";
	{
		std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
		out.write(static_cast<const char *>(stream.GetBuffer()), stream.GetSize());
		if (!out)
		{
			fprintf(stderr, "%s: cannot write the file\n", argv[3]);
			std::remove(temporary.c_str());
			return EXIT_ERRORS;
		}
	}
	if (std::rename(temporary.c_str(), argv[3]) != 0)
	{
		fprintf(stderr, "%s: cannot write the file\n", argv[3]);
		std::remove(temporary.c_str());
		return EXIT_ERRORS;
	}
	return 0;
}
