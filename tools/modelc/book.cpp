#include "tools/modelc/book.h"

#include <cmath>
#include <vector>

#include "tools/modelc/mesh_building.h"
#include "tools/modelc/shapes.h"

namespace NModelc
{
using namespace NAnimation;

namespace
{
constexpr float DEGREE = 3.14159265358979f / 180.0f;

// The book's measures: two pages side by side, the labels in three rows.
constexpr float PAGE_WIDTH = 6.0f;
constexpr float PAGE_TOP = 3.6f;
constexpr float PAGE_BOTTOM = -5.6f;
constexpr float PAGE_Z = 0.4f;
constexpr float LABEL_WIDTH = 5.2f;
constexpr float LABEL_HEIGHT = 2.6f;
constexpr float LABEL_ROWS[3] = {2.3f, -0.3f, -2.9f};
constexpr float LABEL_LIFT = 0.02f;
// The leaf's labels stand a little further off its sheet than the page's.
constexpr float LEAF_LABEL_LIFT = 0.025f;
constexpr float BOOKMARK_HEIGHT = 1.0f;
constexpr float SHEET_FRONT = 0.01f;
constexpr float SHEET_BACK = 0.005f;
// The book is built at this size and scaled to fit its camera's view.
constexpr float BOOK_SCALE = 0.72f;

enum EBone : uint8_t
{
	BONE_BOOK = 0,
	BONE_LEAF = 1,
	BONE_FIRST_BOOKMARK = 2,
};
constexpr int BOOKMARKS = 7;
constexpr int PART_COUNT = 26;

// One flat quad from a corner along two edges, facing edgeU x edgeV; the
// texture's top row lies at the far end of edgeV.
SBuildMesh MakeQuad(const CVec3 &corner, const CVec3 &edgeU, const CVec3 &edgeV)
{
	SBuildMesh mesh;
	CVec3 normal = Cross(edgeU, edgeV);
	Normalize(&normal);
	CVec3 tangent = edgeU;
	Normalize(&tangent);
	CVec3 binormal = edgeV;
	Normalize(&binormal);
	const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
	for (const auto &c : corners)
	{
		SBuildVertex vertex;
		vertex.position = corner + edgeU * c[0] + edgeV * c[1];
		vertex.normal = normal;
		vertex.tangent = tangent;
		vertex.binormal = binormal;
		vertex.u = c[0];
		vertex.v = 1 - c[1];
		mesh.vertices.push_back(vertex);
	}
	mesh.indices = {0, 1, 2, 0, 2, 3};
	return mesh;
}

// An upright label facing up, centred at (x, y) at height z.
SBuildMesh MakeLabel(float x, float y, float z, float width, float height)
{
	return MakeQuad(CVec3(x - width / 2, y - height / 2, z), CVec3(width, 0, 0), CVec3(0, height, 0));
}

// A label under the leaf, facing down, that reads upright at (-x, y) once
// the leaf has turned half a circle about the spine.
SBuildMesh MakeTurnedLabel(float x, float y, float z, float width, float height)
{
	return MakeQuad(CVec3(x + width / 2, y - height / 2, z), CVec3(-width, 0, 0), CVec3(0, height, 0));
}

SBuildMesh MakeBlock(const CVec3 &size, const CVec3 &centreOfBase)
{
	SBuildMesh box = MakeBox(size);
	box.Translate(centreOfBase);
	return box;
}

SBuildMesh Bound(SBuildMesh mesh, uint8_t bone)
{
	mesh.BindRigidly(bone);
	return mesh;
}

// A flat triangle pointing along +x (direction 1) or -x (-1).
SBuildMesh MakeArrow(float x, float y, float z, float direction)
{
	SBuildMesh arrow = MakeBlock(CVec3(0.9f, 0.5f, 0.05f), CVec3(x - direction * 0.2f, y, z));
	arrow.Append(MakeBlock(CVec3(0.3f, 0.9f, 0.05f), CVec3(x + direction * 0.3f, y, z)));
	return arrow;
}

const char *const BONE_NAMES[] = {"book", "leaf", "Bm_J_1", "Bm_J_2", "Bm_J_3", "Bm_J_4", "Bm_J_5", "Bm_J_6", "Bm_J_7"};

// Where bookmark bone b (0 for "Bm_J_1") sits: on the right edge, "Bm_J_7"
// (tab 0) at the top.
CVec3 BookmarkPosition(int b)
{
	return CVec3(PAGE_WIDTH, PAGE_TOP - 0.7f - (BOOKMARKS - 1 - b) * (BOOKMARK_HEIGHT + 0.25f), PAGE_Z);
}

std::vector<SBuildMesh> MakeBookParts()
{
	std::vector<SBuildMesh> parts(PART_COUNT);
	const float pageHeight = PAGE_TOP - PAGE_BOTTOM;
	const float pageMiddle = (PAGE_TOP + PAGE_BOTTOM) / 2;
	const float labelX = PAGE_WIDTH / 2;
	// The covers, a little larger than the pages, and the spine.
	SBuildMesh covers = MakeBlock(CVec3(2 * PAGE_WIDTH + 0.6f, pageHeight + 0.6f, 0.12f), CVec3(0, pageMiddle, 0));
	covers.Append(MakeBlock(CVec3(0.5f, pageHeight + 0.6f, 0.3f), CVec3(0, pageMiddle, -0.1f)));
	parts[0] = Bound(covers, BONE_BOOK);
	// The leaf lies on the right page; it turns about the spine (its bone).
	for (int row = 0; row < 3; ++row)
	{
		parts[1 + row] = Bound(MakeTurnedLabel(labelX, LABEL_ROWS[row], PAGE_Z - LEAF_LABEL_LIFT, LABEL_WIDTH, LABEL_HEIGHT), BONE_LEAF);
		parts[4 + row] = Bound(MakeLabel(labelX, LABEL_ROWS[row], PAGE_Z + LEAF_LABEL_LIFT, LABEL_WIDTH, LABEL_HEIGHT), BONE_LEAF);
		parts[7 + row] = Bound(MakeLabel(labelX, LABEL_ROWS[row], PAGE_Z + LABEL_LIFT, LABEL_WIDTH, LABEL_HEIGHT), BONE_BOOK);
		parts[10 + row] = Bound(MakeLabel(-labelX, LABEL_ROWS[row], PAGE_Z + LABEL_LIFT, LABEL_WIDTH, LABEL_HEIGHT), BONE_BOOK);
	}
	SBuildMesh pages = MakeBlock(CVec3(PAGE_WIDTH, pageHeight, PAGE_Z - 0.12f), CVec3(-PAGE_WIDTH / 2, pageMiddle, 0.12f));
	pages.Append(MakeBlock(CVec3(PAGE_WIDTH, pageHeight, PAGE_Z - 0.12f), CVec3(PAGE_WIDTH / 2, pageMiddle, 0.12f)));
	parts[13] = Bound(pages, BONE_BOOK);
	// The leaf's sheet lies on the right page where its bone is: its front a
	// little above its back, so that the face turned up shows (the book is
	// drawn without culling) and lies under the labels.
	SBuildMesh sheet = MakeQuad(CVec3(0, PAGE_BOTTOM, PAGE_Z + SHEET_FRONT), CVec3(PAGE_WIDTH, 0, 0), CVec3(0, pageHeight, 0));
	sheet.Append(MakeQuad(CVec3(PAGE_WIDTH, PAGE_BOTTOM, PAGE_Z + SHEET_BACK), CVec3(-PAGE_WIDTH, 0, 0), CVec3(0, pageHeight, 0)));
	parts[14] = Bound(sheet, BONE_LEAF);
	parts[15] = Bound(MakeBlock(CVec3(0.8f, 1.2f, 0.1f), CVec3(0, PAGE_BOTTOM - 0.5f, PAGE_Z)), BONE_BOOK);
	parts[16] = Bound(MakeLabel(labelX, -4.8f, PAGE_Z + LABEL_LIFT, 1.2f, 1.2f), BONE_BOOK);
	parts[17] = Bound(MakeArrow(PAGE_WIDTH - 0.9f, PAGE_BOTTOM + 0.6f, PAGE_Z, 1), BONE_BOOK);
	parts[18] = Bound(MakeArrow(-PAGE_WIDTH + 0.9f, PAGE_BOTTOM + 0.6f, PAGE_Z, -1), BONE_BOOK);
	// Bookmark b on bone "Bm_J_<b + 1>" is part 19 + b, built about its bone.
	for (int b = 0; b < BOOKMARKS; ++b)
	{
		SBuildMesh bookmark = MakeBlock(CVec3(1.6f, BOOKMARK_HEIGHT, 0.08f), CVec3(0.2f, 0, 0));
		bookmark.Translate(BookmarkPosition(b));
		parts[19 + b] = Bound(bookmark, static_cast<uint8_t>(BONE_FIRST_BOOKMARK + b));
	}
	return parts;
}

void AddTurn(STrackGroup *group, float duration, float from, float to)
{
	group->transformTracks.push_back(STransformTrack());
	STransformTrack &track = group->transformTracks.back();
	track.boneName = "leaf";
	SCurve &curve = track.orientation;
	curve.dimension = 4;
	curve.interpolation = CI_LINEAR;
	// Keys an eighth of a turn apart, so that no two keys are half a circle apart.
	constexpr int STEPS = 4;
	for (int i = 0; i <= STEPS; ++i)
	{
		const float k = static_cast<float>(i) / STEPS;
		curve.times.push_back(duration * k);
		// Turning about -y lifts the leaf's free edge up over the spine.
		const CQuat q((from + (to - from) * k) * DEGREE, CVec3(0, -1, 0));
		for (float v : {q.x, q.y, q.z, q.w})
			curve.values.push_back(v);
	}
}
} // namespace

void MakeBookFile(SFileInfo *file)
{
	*file = SFileInfo();
	SSkeleton skeleton;
	skeleton.name = "book";
	std::vector<CVec3> rest = {CVec3(0, 0, 0), CVec3(0, 0, PAGE_Z)};
	for (int b = 0; b < BOOKMARKS; ++b)
		rest.push_back(BookmarkPosition(b));
	for (size_t b = 0; b < rest.size(); ++b)
	{
		SBone bone;
		bone.name = BONE_NAMES[b];
		bone.parent = b == 0 ? -1 : 0;
		bone.local.flags = TF_HAS_POSITION;
		const CVec3 place = rest[b] * BOOK_SCALE;
		bone.local.position = b == 0 ? place : place - rest[0] * BOOK_SCALE;
		bone.inverseWorld.m[3][0] = -place.x;
		bone.inverseWorld.m[3][1] = -place.y;
		bone.inverseWorld.m[3][2] = -place.z;
		skeleton.bones.push_back(bone);
	}
	file->skeletons.push_back(skeleton);
	SModel model;
	model.name = "book";
	model.skeleton = 0;
	std::vector<SBuildMesh> parts = MakeBookParts();
	for (size_t p = 0; p < parts.size(); ++p)
	{
		for (SBuildVertex &vertex : parts[p].vertices)
			vertex.position = vertex.position * BOOK_SCALE;
		SMesh mesh = MakeMesh("book" + std::to_string(p), parts[p], true);
		for (const char *name : BONE_NAMES)
			mesh.boneBindings.push_back(SBoneBinding{name});
		model.meshBindings.push_back(static_cast<int32_t>(file->meshes.size()));
		file->meshes.push_back(mesh);
	}
	file->models.push_back(model);
}

bool MakeBookAnimationFile(const std::string &motion, float duration, SFileInfo *file, std::string *error)
{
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
	group.name = "book";
	if (motion == "rest")
		AddTurn(&group, duration, 0, 0);
	else if (motion == "forward")
		AddTurn(&group, duration, 0, 180);
	else if (motion == "backward")
		AddTurn(&group, duration, 180, 0);
	else
	{
		*error = "the book has no motion \"" + motion + "\" (rest, forward or backward)";
		return false;
	}
	file->animations.push_back(animation);
	return true;
}
} // namespace NModelc
