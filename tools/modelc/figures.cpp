/*
 * Builds the jointed demo figures and their animations in memory from tables of bones.
 * MakeFigureFile turns the table that FindBones picks into a skeleton, boxes bound rigidly to
 * single bones, and one model over both. MakeFigureAnimationFile checks the same kind, then lets
 * the motion function of that kind fill one track group through AddTrack, the key setters and the
 * text and fade helpers. Tracks find their bones by name, so a bone renamed in a table must be
 * renamed in the motions too.
 */
#include "tools/modelc/figures.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tools/modelc/creature_figures.h"
#include "tools/modelc/mesh_building.h"
#include "tools/modelc/shapes.h"

namespace NModelc
{
using namespace NAnimation;

namespace
{
// Motions are written in degrees; AxisAngle converts them with this factor before it builds the
// quaternion.
constexpr float DEGREE = 3.14159265358979f / 180.0f;

// Z up, facing -Y; arms hang and legs stand from their joints.
const std::vector<SFigureBone> FIGURE_BONES = {
	{"Bm_J_1", -1, {0, 0, 0.9f}, {0.45f, 0.25f, 0.25f}, {0, 0, -0.05f}},
	{"Bm_J_2", 0, {0, 0, 0.2f}, {0.5f, 0.3f, 0.55f}, {0, 0, 0}},
	{"Bm_J_3", 1, {0, 0, 0.6f}, {0.25f, 0.25f, 0.3f}, {0, 0, 0}},
	{"Bm_J_4", 1, {-0.33f, 0, 0.5f}, {0.14f, 0.14f, 0.65f}, {0, 0, -0.65f}},
	{"Bm_J_5", 1, {0.33f, 0, 0.5f}, {0.14f, 0.14f, 0.65f}, {0, 0, -0.65f}},
	{"Bm_J_6", 0, {-0.13f, 0, -0.05f}, {0.17f, 0.17f, 0.85f}, {0, 0, -0.85f}},
	{"Bm_J_7", 0, {0.13f, 0, -0.05f}, {0.17f, 0.17f, 0.85f}, {0, 0, -0.85f}},
	{"Effect1", 4, {0, 0, -0.65f}, {0, 0, 0}, {0, 0, 0}},
	{"camera", -1, {0, -6, 1.6f}, {0, 0, 0}, {0, 0, 0}},
};

const std::vector<SFigureBone> BANNER_BONES = {
	{"pole", -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
	{"flag", 0, {0, 0, 3.2f}, {1.2f, 0.04f, 0.7f}, {0.62f, 0, -0.7f}},
};

// A cut-scene's camera rig: the bone "camera" (looking along +Y, Z up) on a
// root at the scene's centre. Its mesh is a speck: nothing shows the rig.
const std::vector<SFigureBone> CAMERA_BONES = {
	{"root", -1, {0, 0, 0}, {0.01f, 0.01f, 0.01f}, {0, 0, 0}},
	{"camera", 0, {0, -14, 8}, {0, 0, 0}, {0, 0, 0}},
};

// The arena's marker over the active unit: a pointer on one bone, its tip
// at the bone and its base above, turning and bobbing as it waits.
const std::vector<SFigureBone> MARKER_BONES = {
	{"marker", -1, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
};
constexpr float MARKER_RADIUS = 0.4f;
constexpr float MARKER_LENGTH = 0.8f;

// A cone turned upside down: tip at the origin, base cap at length.
SBuildMesh MakePointer(float radius, float length, int segments)
{
	SBuildMesh mesh = MakeCone(radius, length, segments);
	for (SBuildVertex &vertex : mesh.vertices)
	{
		// Maps the tip from z = length to 0 and the base from 0 to length; with length 0.8 a
		// vertex at 0.2 moves to 0.6.
		vertex.position.z = length - vertex.position.z;
		vertex.normal.z = -vertex.normal.z;
		vertex.tangent.z = -vertex.tangent.z;
		// Taken anew from the mirrored vectors: flipping the old binormal's z as well would turn
		// the handedness of the frame.
		vertex.binormal = Cross(vertex.normal, vertex.tangent);
	}
	// The mirror turns the faces inside out: wind them the other way.
	for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
		std::swap(mesh.indices[i + 1], mesh.indices[i + 2]);
	return mesh;
}

// Returns a table that lives as long as the program, or null for an unknown kind. The names here
// are tried first, so a creature with one of them would never be found.
const std::vector<SFigureBone> *FindBones(const std::string &kind)
{
	if (kind == "figure")
		return &FIGURE_BONES;
	if (kind == "banner")
		return &BANNER_BONES;
	if (kind == "camera")
		return &CAMERA_BONES;
	if (kind == "marker")
		return &MARKER_BONES;
	return FindCreatureBones(kind);
}

CQuat AxisAngle(const CVec3 &axis, float degrees) { return CQuat(degrees * DEGREE, axis); }

// "flight": the camera closes in on the centre from behind and above,
// pitching down a little more as it comes, so that the centre stays in
// view; "subtitles": no motion, three "action" markers at which a
// cut-scene's subtitles switch.
bool MakeCameraMotion(const std::string &motion, float d, STrackGroup *group)
{
	if (motion == "flight")
	{
		STransformTrack &track = AddTrack(group, "camera");
		// The camera goes from (0, -14, 8) to (0, -8, 5). The angle down to the centre grows from
		// about 29.7 to 32 degrees on the way, which the pitch keys follow.
		SetPositionKeys(&track.position, d, CAMERA_BONES[1].offset, CVec3(0, 1, -0.5f), {0, 2, 4, 6});
		SetOrientationKeys(&track.orientation, d, CVec3(1, 0, 0), {-30, -31, -32, -33});
		return true;
	}
	if (motion == "subtitles")
	{
		AddTextKey(group, d * 0.1f, "action");
		AddTextKey(group, d * 0.4f, "action");
		AddTextKey(group, d * 0.7f, "action");
		return true;
	}
	return false;
}

// Adds the tracks of one motion to the group; for an unknown motion it returns false and leaves
// the group as it was. All motions but "death" end on the pose they start with, so they can repeat
// without a jump.
bool MakeFigureMotion(const std::string &motion, float d, STrackGroup *group)
{
	const CVec3 X(1, 0, 0);
	const CVec3 Y(0, 1, 0);
	if (motion == "idle00")
	{
		SetOrientationKeys(&AddTrack(group, "Bm_J_2").orientation, d, X, {0, 4, 0, -4, 0});
		SetOrientationKeys(&AddTrack(group, "Bm_J_3").orientation, d, Y, {0, -6, 0, 6, 0});
		AddTextKey(group, d * 0.5f, "action");
		return true;
	}
	if (motion == "move")
	{
		// The legs swing against each other, and each arm swings against the leg on its own side.
		SetOrientationKeys(&AddTrack(group, "Bm_J_6").orientation, d, X, {25, 0, -25, 0, 25});
		SetOrientationKeys(&AddTrack(group, "Bm_J_7").orientation, d, X, {-25, 0, 25, 0, -25});
		SetOrientationKeys(&AddTrack(group, "Bm_J_4").orientation, d, X, {-20, 0, 20, 0, -20});
		SetOrientationKeys(&AddTrack(group, "Bm_J_5").orientation, d, X, {20, 0, -20, 0, 20});
		// The pelvis is highest at the second and fourth keys, when both legs pass through 0
		// degrees and stand straight.
		SetPositionKeys(&AddTrack(group, "Bm_J_1").position, d, FIGURE_BONES[0].offset, CVec3(0, 0, 1), {0, 0.05f, 0, 0.05f, 0});
		return true;
	}
	if (motion == "attack")
	{
		SetOrientationKeys(&AddTrack(group, "Bm_J_5").orientation, d, X, {0, 120, 150, 20, 0});
		SetOrientationKeys(&AddTrack(group, "Bm_J_2").orientation, d, X, {0, -8, 10, 4, 0});
		AddTextKey(group, d * 0.1f, "B_cut");
		// Falls on the middle one of the five keys, where the arm is turned furthest.
		AddTextKey(group, d * 0.5f, "action");
		AddTextKey(group, d * 0.9f, "E_cut");
		return true;
	}
	if (motion == "death")
	{
		STransformTrack &root = AddTrack(group, "Bm_J_1");
		SetOrientationKeys(&root.orientation, d, X, {0, 30, 70, 90});
		// Sinks the pelvis from 0.9 to 0.15, half the depth of the 0.3 deep chest box, so the body
		// turned by 90 degrees lies on the ground.
		SetPositionKeys(&root.position, d, FIGURE_BONES[0].offset, CVec3(0, 0, -1), {0, 0.2f, 0.5f, 0.75f});
		AddTextKey(group, d * 0.6f, "action");
		// The body fades out over the last half.
		AddFadeOut(group, "figure", d);
		return true;
	}
	return false;
}
} // namespace

// Adding up offsets is enough because no bone is turned in the rest pose. "Effect1" gives 0.9 +
// 0.2 + 0.5 - 0.65 = 0.95 for z, and a bone of -1 gives the origin.
CVec3 GetRestWorldPosition(const std::vector<SFigureBone> &bones, int bone)
{
	CVec3 position(0, 0, 0);
	for (int b = bone; b >= 0; b = bones[b].parent)
		position += bones[b].offset;
	return position;
}

// Takes the first bone of that name. A bone that rests exactly on its parent also gives zero, so
// the result does not tell whether the name was found.
CVec3 GetRestOffset(const std::vector<SFigureBone> &bones, const char *name)
{
	for (const SFigureBone &bone : bones)
		if (std::string(bone.name) == name)
			return bone.offset;
	return CVec3(0, 0, 0);
}

// Appends to the curve without clearing it, so call it once per curve. Five keys over 2 seconds
// fall at 0, 0.5, 1, 1.5 and 2.
void SetOrientationKeys(SCurve *curve, float duration, const CVec3 &axis, const std::vector<float> &degrees)
{
	curve->dimension = 4;
	curve->interpolation = CI_LINEAR;
	const size_t count = degrees.size();
	for (size_t i = 0; i < count; ++i)
	{
		// A single key goes to time 0; the spacing formula would divide by zero for it.
		curve->times.push_back(count > 1 ? duration * static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f);
		const CQuat q = AxisAngle(axis, degrees[i]);
		for (float v : {q.x, q.y, q.z, q.w})
			curve->values.push_back(v);
	}
}

void SetPositionKeys(SCurve *curve, float duration, const CVec3 &rest, const CVec3 &direction, const std::vector<float> &amounts)
{
	curve->dimension = 3;
	curve->interpolation = CI_LINEAR;
	const size_t count = amounts.size();
	for (size_t i = 0; i < count; ++i)
	{
		curve->times.push_back(count > 1 ? duration * static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f);
		// Keys hold whole positions, not differences from the rest pose, so the rest offset has to
		// be in each of them.
		const CVec3 p = rest + direction * amounts[i];
		for (float v : {p.x, p.y, p.z})
			curve->values.push_back(v);
	}
}

// The reference points into the group's vector, and the next AddTrack may move that vector. Finish
// with one track before adding another.
STransformTrack &AddTrack(STrackGroup *group, const char *bone)
{
	group->transformTracks.push_back(STransformTrack());
	group->transformTracks.back().boneName = bone;
	return group->transformTracks.back();
}

// Makes the "events" track on first use. Keys stay in the order of the calls, so add them by
// rising time.
void AddTextKey(STrackGroup *group, float time, const char *text)
{
	if (group->textTracks.empty())
	{
		group->textTracks.push_back(STextTrack());
		group->textTracks.back().name = "events";
	}
	group->textTracks.back().keys.push_back(STextKey{time, text});
}

void AddFadeOut(STrackGroup *group, const std::string &mesh, float duration)
{
	SVectorTrack fade;
	fade.name = (mesh + ".Transparency").c_str();
	fade.curve.dimension = 1;
	fade.curve.times = {0, duration * 0.5f, duration};
	// The values are transparency, not opacity: over 2 seconds the mesh stays at 0 until second 1,
	// then rises to 1.
	fade.curve.values = {0, 0, 1};
	group->vectorTracks.push_back(fade);
}

// Walks the bone table once, making a bone and, where there is one, its box, then gathers the
// boxes into meshes. An unknown kind leaves the file untouched.
bool MakeFigureFile(const std::string &kind, SFileInfo *file, std::string *error, const CVec3 &place, bool partPerBone)
{
	const std::vector<SFigureBone> *bones = FindBones(kind);
	if (bones == nullptr)
	{
		*error = "unknown figure \"" + kind + "\" (figure, banner, camera, marker, humanoid, sprite, golem, beast, wyrm, leviathan or engine)";
		return false;
	}
	*file = SFileInfo();
	SSkeleton skeleton;
	skeleton.name = kind.c_str();
	SBuildMesh body, trim;
	std::vector<SBuildMesh> pieces;
	for (size_t b = 0; b < bones->size(); ++b)
	{
		const SFigureBone &source = (*bones)[b];
		SBone bone;
		bone.name = source.name;
		bone.parent = source.parent;
		bone.local.flags = TF_HAS_POSITION;
		// Only root bones are moved by place, since the others inherit the move from their
		// parents. The world position below is absolute and needs it for every bone.
		bone.local.position = source.parent < 0 ? source.offset + place : source.offset;
		const CVec3 world = GetRestWorldPosition(*bones, static_cast<int>(b)) + place;
		// Without rotation the inverse of the rest matrix is the negated position, kept in the
		// last row: a bone at height 0.9 gets -0.9.
		bone.inverseWorld.m[3][0] = -world.x;
		bone.inverseWorld.m[3][1] = -world.y;
		bone.inverseWorld.m[3][2] = -world.z;
		skeleton.bones.push_back(bone);

		// A box height of zero marks a bone that carries no box, such as "Effect1" or "camera".
		if (source.boxSize.z > 0)
		{
			SBuildMesh part = MakeBox(source.boxSize);
			part.Translate(world + source.boxOffset);
			part.BindRigidly(static_cast<uint8_t>(b));
			(source.trim ? trim : body).Append(part);
			pieces.push_back(part);
		}
	}
	if (kind == "banner")
	{
		SBuildMesh pole = MakeCylinder(0.06f, 3.3f, 10);
		pole.Translate(place);
		pole.BindRigidly(0);
		body.Append(pole);
	}
	if (kind == "marker")
	{
		SBuildMesh pointer = MakePointer(MARKER_RADIUS, MARKER_LENGTH, 4);
		pointer.Translate(place);
		pointer.BindRigidly(0);
		body.Append(pointer);
	}
	file->skeletons.push_back(skeleton);
	SModel model;
	model.name = kind.c_str();
	model.skeleton = 0;
	// One part per bone when asked (each drawn carried by its bone); else the
	// body and, when there is one, the trim as a second part with a material
	// of its own.
	std::vector<std::pair<std::string, const SBuildMesh *>> parts;
	// The marker has no boxes and so no pieces; it keeps its whole body mesh even when parts are
	// asked for.
	if (partPerBone && !pieces.empty())
		for (size_t p = 0; p < pieces.size(); ++p)
			parts.emplace_back(kind + std::to_string(p + 1), &pieces[p]);
	else
		parts = {{kind, &body}, {kind + "_trim", &trim}};
	for (const auto &[name, built] : parts)
	{
		// Most often this is the trim of a figure that has none; an empty mesh is not written.
		if (built->vertices.empty())
			continue;
		SMesh mesh = MakeMesh(name, *built, true);
		// Every mesh lists all bones in table order, so the bone index stored in its vertices is
		// also the index of its binding.
		for (const SFigureBone &source : *bones)
			mesh.boneBindings.push_back(SBoneBinding{source.name});
		model.meshBindings.push_back(static_cast<int32_t>(file->meshes.size()));
		file->meshes.push_back(mesh);
	}
	file->models.push_back(model);
	return true;
}

bool MakeFigureAnimationFile(const std::string &kind, const std::string &motion, float duration, SFileInfo *file, std::string *error)
{
	if (FindBones(kind) == nullptr)
	{
		*error = "unknown figure \"" + kind + "\" (figure, banner, camera, marker, humanoid, sprite, golem, beast, wyrm, leviathan or engine)";
		return false;
	}
	// Written as a negation so that a NaN duration is refused too.
	if (!(duration > 0))
	{
		*error = "an animation needs a positive duration";
		return false;
	}
	*file = SFileInfo();
	SFileAnimation animation;
	animation.name = motion.c_str();
	animation.duration = duration;
	animation.trackGroups.push_back(STrackGroup());
	STrackGroup &group = animation.trackGroups.back();
	group.name = kind.c_str();
	bool known = false;
	if (kind == "banner" && motion == "wave")
	{
		SetOrientationKeys(&AddTrack(&group, "flag").orientation, duration, CVec3(0, 0, 1), {0, 15, 0, -15, 0});
		known = true;
	}
	else if (kind == "figure")
		known = MakeFigureMotion(motion, duration, &group);
	else if (kind == "camera")
		known = MakeCameraMotion(motion, duration, &group);
	else if (kind == "marker" && motion == "spin")
	{
		STransformTrack &track = AddTrack(&group, "marker");
		// Quarter turns keep the direction clear when keys are blended; keys at 0 and 360 alone
		// would show the same pose twice and no turn.
		SetOrientationKeys(&track.orientation, duration, CVec3(0, 0, 1), {0, 90, 180, 270, 360});
		SetPositionKeys(&track.position, duration, MARKER_BONES[0].offset, CVec3(0, 0, 1), {0, 0.25f, 0, 0.25f, 0});
		known = true;
	}
	else
		known = MakeCreatureMotion(kind, motion, duration, &group);
	// By now the file has been emptied, so an unknown motion leaves it without animations, while
	// an unknown figure or a bad duration leaves it untouched.
	if (!known)
	{
		*error = "figure \"" + kind + "\" has no motion \"" + motion + "\"";
		return false;
	}
	file->animations.push_back(animation);
	return true;
}
} // namespace NModelc
