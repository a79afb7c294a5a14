#include "tools/modelc/demo_description.h"

#include <sstream>

#include "tools/modelc/ai_geometry.h"
#include "tools/modelc/book.h"
#include "tools/modelc/figures.h"
#include "tools/modelc/mesh_building.h"
#include "tools/modelc/shapes.h"

namespace NModelc
{
using namespace NAnimation;

namespace
{
// A file of one static model: one mesh named after the shape, no skeleton.
SFileInfo MakeShapeFile(const std::string &name, const SBuildMesh &build)
{
	SFileInfo file;
	file.meshes.push_back(MakeMesh(name, build, false));
	SModel model;
	model.name = name.c_str();
	model.meshBindings.push_back(0);
	file.models.push_back(model);
	return file;
}

// The collision shapes of the line's model file "Geometries/<id>", as "AIGeometries/<id>".
bool AddAIGeometry(const std::string &id, std::vector<SDemoFile> *files, std::string *error)
{
	for (auto it = files->rbegin(); it != files->rend(); ++it)
		if (it->path == "Geometries/" + id)
		{
			SFileInfo ai;
			if (!MakeAIGeometryFile(it->info, &ai, error))
				return false;
			files->push_back(SDemoFile{"AIGeometries/" + id, ai});
			return true;
		}
	*error = "no model file for the AI geometry " + id;
	return false;
}

// A shape of the description from its three sizes; false when it is none.
bool MakeShape(const std::string &shape, float a, float b, float c, SBuildMesh *build)
{
	if (shape == "box")
		*build = MakeBox(CVec3(a, b, c));
	else if (shape == "cylinder")
		*build = MakeCylinder(a, b, static_cast<int>(c));
	else if (shape == "sphere")
		*build = MakeSphere(a, static_cast<int>(b), static_cast<int>(c));
	else if (shape == "cone")
		*build = MakeCone(a, b, static_cast<int>(c));
	else
		return false;
	return true;
}

bool ReadSizes(std::istringstream &in, const std::string &shape, float *a, float *b, float *c, std::string *error)
{
	if (!(in >> *a >> *b >> *c) || *a <= 0 || *b <= 0 || *c <= 0)
	{
		*error = shape + " needs three positive sizes";
		return false;
	}
	return true;
}

// A static model of several shapes, each its own part (mesh "part<k>", k from
// 1) so that each can have a material of its own; the shapes stand at their
// offsets from the model's origin.
bool MakeParts(std::istringstream &in, const std::string &id, std::vector<SDemoFile> *files, std::string *error)
{
	SFileInfo file;
	SModel model;
	model.name = "parts";
	std::string shape;
	while (in >> shape)
	{
		float a = 0, b = 0, c = 0;
		CVec3 offset;
		if (!ReadSizes(in, shape, &a, &b, &c, error))
			return false;
		if (!(in >> offset.x >> offset.y >> offset.z))
		{
			*error = shape + " of a part needs an offset x y z";
			return false;
		}
		SBuildMesh build;
		if (!MakeShape(shape, a, b, c, &build))
		{
			*error = "unknown shape \"" + shape + "\"";
			return false;
		}
		build.Translate(offset);
		model.meshBindings.push_back(static_cast<int32_t>(file.meshes.size()));
		file.meshes.push_back(MakeMesh("part" + std::to_string(file.meshes.size() + 1), build, false));
	}
	if (file.meshes.empty())
	{
		*error = "parts needs at least one shape";
		return false;
	}
	file.models.push_back(model);
	files->push_back(SDemoFile{"Geometries/" + id, file});
	return AddAIGeometry(id, files, error);
}

bool MakeLine(std::istringstream &in, const std::string &command, int number, std::vector<SDemoFile> *files, std::string *error)
{
	const std::string id = std::to_string(number);
	if (command == "box" || command == "cylinder" || command == "sphere" || command == "cone")
	{
		float a = 0, b = 0, c = 0;
		if (!ReadSizes(in, command, &a, &b, &c, error))
			return false;
		SBuildMesh build;
		MakeShape(command, a, b, c, &build);
		files->push_back(SDemoFile{"Geometries/" + id, MakeShapeFile(command, build)});
		return AddAIGeometry(id, files, error);
	}
	if (command == "crag")
	{
		// Corner heights and a variant; the terrain places the piece, so it has no collision shapes.
		float heights[4] = {0, 0, 0, 0};
		int variant = -1;
		if (!(in >> heights[0] >> heights[1] >> heights[2] >> heights[3] >> variant) || variant < 0)
		{
			*error = "crag needs four corner heights and a variant";
			return false;
		}
		files->push_back(SDemoFile{"Geometries/" + id, MakeShapeFile("crag", MakeCragPiece(heights, variant))});
		return true;
	}
	if (command == "parts")
		return MakeParts(in, id, files, error);
	if (command == "grid" || command == "hexgrid")
	{
		const bool hexagonal = command == "hexgrid";
		int columns = 0, rows = 0;
		float cell = 0, line = 0;
		CVec3 place;
		// A hexagon's side is its width over the square root of 3: its lines stay below half the width.
		if (!(in >> columns >> rows >> cell >> line >> place.x >> place.y >> place.z) || columns <= 0 || rows <= 0 ||
			columns > 64 || rows > 64 || cell <= 0 || line <= 0 || line >= (hexagonal ? cell * 0.5f : cell))
		{
			*error = hexagonal ? "hexgrid needs columns and rows (1 to 64), a cell width, a line width below half of it and the "
								 "first cell's centre x y z"
							   : "grid needs columns and rows (1 to 64), a cell side, a line width below it and a corner x y z";
			return false;
		}
		// Flat lines over the ground: nothing to collide with, so no collision shapes.
		SBuildMesh build = hexagonal ? MakeHexGrid(columns, rows, cell, line) : MakeGrid(columns, rows, cell, line);
		build.Translate(place);
		files->push_back(SDemoFile{"Geometries/" + id, MakeShapeFile("grid", build)});
		return true;
	}
	if (command == "book")
	{
		SFileInfo file;
		MakeBookFile(&file);
		files->push_back(SDemoFile{"Geometries/" + id, file});
		files->push_back(SDemoFile{"Skeletons/" + id, file});
		return true;
	}
	if (command == "figure" || command == "parted_figure")
	{
		std::string kind;
		SFileInfo file;
		// An optional place for the figure to stand (its skeleton's roots move there).
		CVec3 place(0, 0, 0);
		if (in >> kind && !(in >> place.x))
			in.clear();
		else if (!in.fail() && !(in >> place.y >> place.z))
		{
			*error = "figure's place needs x y z";
			return false;
		}
		if (kind.empty() || !MakeFigureFile(kind, &file, error, place, command == "parted_figure"))
		{
			if (error->empty())
				*error = "figure needs a kind";
			return false;
		}
		files->push_back(SDemoFile{"Geometries/" + id, file});
		files->push_back(SDemoFile{"Skeletons/" + id, file});
		return AddAIGeometry(id, files, error);
	}
	if (command == "animation")
	{
		std::string kind, motion;
		float seconds = 0;
		SFileInfo file;
		if (!(in >> kind >> motion >> seconds) ||
			!(kind == "book" ? MakeBookAnimationFile(motion, seconds, &file, error) : MakeFigureAnimationFile(kind, motion, seconds, &file, error)))
		{
			if (error->empty())
				*error = "animation needs a kind, a motion and a duration";
			return false;
		}
		files->push_back(SDemoFile{"Animations/" + id, file});
		return true;
	}
	*error = "unknown command \"" + command + "\"";
	return false;
}
} // namespace

bool BuildDemoFiles(const std::string &description, std::vector<SDemoFile> *files, std::string *error)
{
	std::istringstream lines(description);
	std::string line;
	int lineNumber = 0;
	while (std::getline(lines, line))
	{
		++lineNumber;
		line = line.substr(0, line.find('#'));
		std::istringstream in(line);
		std::string command;
		if (!(in >> command))
			continue;
		int number = 0;
		std::string lineError;
		if (!(in >> number) || number <= 0)
			lineError = command + " needs a positive record number";
		else
			MakeLine(in, command, number, files, &lineError);
		std::string rest;
		if (lineError.empty() && in >> rest)
			lineError = "unexpected \"" + rest + "\"";
		if (!lineError.empty())
		{
			*error = "line " + std::to_string(lineNumber) + ": " + lineError;
			return false;
		}
	}
	return true;
}
} // namespace NModelc
