// The model compiler: writes our model files from glTF 2.0 files or from the
// demo data's description of procedural models, and prints what a model
// file holds.
//
//   modelc gltf INPUT.gltf|INPUT.glb -o OUTPUT
//   modelc demo DESCRIPTION -o FOLDER   (writes FOLDER/Geometries/N, Skeletons/N, Animations/N)
//   modelc dump FILE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/model_file_check.h"
#include "anim/model_file_reader.h"
#include "anim/model_file_writer.h"
#include "tools/modelc/demo_description.h"
#include "tools/modelc/gltf_import.h"

namespace
{
namespace fs = std::filesystem;
using namespace NAnimation;

const char USAGE[] = "usage: modelc gltf INPUT.gltf|INPUT.glb -o OUTPUT\n"
					 "       modelc demo DESCRIPTION -o FOLDER\n"
					 "       modelc dump FILE\n";

// Hands back the exit status 1 so that a command can print its message and leave in one statement,
// return Fail(...). Status 2 is kept for a command line that main cannot match.
int Fail(const std::string &message)
{
	fprintf(stderr, "modelc: %s\n", message.c_str());
	return 1;
}

// Returns true with empty bytes for an empty file, so judging the content is left to the parser
// that gets them.
bool ReadWhole(const std::string &path, std::string *bytes)
{
	std::error_code code;
	// Missing paths, folders and other special files are turned away here; the error_code overload
	// reports trouble as false instead of throwing.
	if (!fs::is_regular_file(path, code))
		return false;
	std::ifstream in(path, std::ios::binary);
	bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	// A file that could not be opened has failbit set without eofbit, which makes this false.
	return static_cast<bool>(in) || in.eof();
}

// Checks the file as every reader will, then writes it.
bool WriteChecked(const SFileInfo &info, const fs::path &path, std::string *error)
{
	nstl::string reason;
	// The check comes before any folder or file is touched, so refused data leaves the disk as it
	// was.
	if (!CheckFileInfo(info, &reason))
	{
		*error = path.string() + ": " + reason.c_str();
		return false;
	}
	nstl::vector<uint8_t> bytes;
	WriteModelFile(info, &bytes);
	std::error_code code;
	// A bare name such as "model" has no parent path and needs no folder. The code set by
	// create_directories is not examined: if the folder is still absent, opening the stream fails
	// and the test after the write reports it.
	if (path.has_parent_path())
		fs::create_directories(path.parent_path(), code);
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	if (!out)
	{
		*error = "cannot write " + path.string();
		return false;
	}
	return true;
}

void DumpCurve(const char *what, const SCurve &curve)
{
	// Absent curves print nothing, and front() and back() below need at least one time. A bone
	// with three empty curves therefore shows only its name.
	if (curve.times.empty())
		return;
	// Three linear keys of dimension 3 from 0 to 1.25 s print as "3 keys of 3, linear, 0..1.25 s".
	// Any interpolation other than CI_STEP is shown as linear.
	printf("      %s: %d keys of %d, %s, %.4g..%.4g s\n", what, curve.GetKeyCount(), curve.dimension, curve.interpolation == CI_STEP ? "step" : "linear",
		curve.times.front(), curve.times.back());
}

void Dump(const SFileInfo &info)
{
	for (const SSkeleton &skeleton : info.skeletons)
	{
		printf("skeleton \"%s\": %d bones\n", skeleton.name.c_str(), static_cast<int>(skeleton.bones.size()));
		for (const SBone &bone : skeleton.bones)
			printf("  bone \"%s\" parent %d at (%.4g %.4g %.4g)\n", bone.name.c_str(), bone.parent, bone.local.position.x, bone.local.position.y,
				bone.local.position.z);
	}
	for (const SMesh &mesh : info.meshes)
	{
		// Three indices make a triangle, so 36 indices are printed as 12 triangles.
		printf("mesh \"%s\": %d vertices, %d triangles in %d groups, %d bone bindings\n", mesh.name.c_str(), mesh.vertexData.vertexCount,
			static_cast<int>(mesh.topology.indices.size() / 3), static_cast<int>(mesh.topology.groups.size()), static_cast<int>(mesh.boneBindings.size()));
		for (const SVertexMember &member : mesh.vertexData.members)
			printf("  member \"%s\" %d x %s\n", member.name.c_str(), member.count, member.type == VMT_FLOAT32 ? "float" : "byte");
	}
	for (const SModel &model : info.models)
		printf("model \"%s\": skeleton %d, %d meshes\n", model.name.c_str(), model.skeleton, static_cast<int>(model.meshBindings.size()));
	for (const SFileAnimation &animation : info.animations)
	{
		printf("animation \"%s\": %.4g s\n", animation.name.c_str(), animation.duration);
		for (const STrackGroup &group : animation.trackGroups)
		{
			printf("  track group \"%s\"\n", group.name.c_str());
			for (const STransformTrack &track : group.transformTracks)
			{
				printf("    bone \"%s\"\n", track.boneName.c_str());
				DumpCurve("position", track.position);
				DumpCurve("orientation", track.orientation);
				DumpCurve("scale", track.scale);
			}
			for (const SVectorTrack &track : group.vectorTracks)
			{
				printf("    track \"%s\"\n", track.name.c_str());
				DumpCurve("values", track.curve);
			}
			// Each key gets its own line with its time; a text track without keys leaves no trace
			// in the output.
			for (const STextTrack &track : group.textTracks)
				for (const STextKey &key : track.keys)
					printf("    text \"%s\" at %.4g s\n", key.text.c_str(), key.time);
		}
	}
}

int RunGltf(const std::string &input, const std::string &output)
{
	SFileInfo info;
	std::string error;
	if (!NModelc::ImportGltf(input, &info, &error))
		return Fail(input + ": " + error);
	if (!WriteChecked(info, output, &error))
		return Fail(error);
	return 0;
}

int RunDemo(const std::string &description, const std::string &folder)
{
	std::string text;
	if (!ReadWhole(description, &text))
		return Fail("cannot read " + description);
	std::vector<NModelc::SDemoFile> files;
	std::string error;
	// The whole set is built in memory before the first write, so an error in the description
	// produces no files.
	if (!NModelc::BuildDemoFiles(text, &files, &error))
		return Fail(description + ": " + error);
	for (const NModelc::SDemoFile &file : files)
	{
		// Stops at the first file that fails; those written before it stay in the folder.
		// file.path has to be relative, since joining an absolute path would discard the folder.
		if (!WriteChecked(file.info, fs::path(folder) / file.path, &error))
			return Fail(error);
	}
	return 0;
}

int RunDump(const std::string &path)
{
	std::string bytes;
	if (!ReadWhole(path, &bytes))
		return Fail("cannot read " + path);
	SFileInfo info;
	nstl::string error;
	if (!ReadModelFile(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size(), &info, &error))
		return Fail(path + ": " + error.c_str());
	Dump(info);
	return 0;
}
} // namespace

int main(int argc, char **argv)
{
	const std::vector<std::string> args(argv + 1, argv + argc);
	if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
	{
		fputs(USAGE, stdout);
		return 0;
	}
	// Arguments are matched by position: -o must stand third, after the input, and any other order
	// ends at the usage text.
	if (args.size() == 4 && args[2] == "-o" && args[0] == "gltf")
		return RunGltf(args[1], args[3]);
	if (args.size() == 4 && args[2] == "-o" && args[0] == "demo")
		return RunDemo(args[1], args[3]);
	if (args.size() == 2 && args[0] == "dump")
		return RunDump(args[1]);
	fputs(USAGE, stderr);
	return 2;
}
