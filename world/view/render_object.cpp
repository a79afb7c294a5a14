/*
 * Collects what one figure shows and, on a visit, turns it into render commands. The Add methods
 * append to separate lists and mark the object changed; entries stay in call order, and
 * VisitFigure sorts a copy of the visibility entries when it draws. Visit walks the lists in a
 * fixed order and calls itself on attached objects, with a flag that stops loops. VisitFigure
 * combines the time segments of the animated figure with the visibility entries. The Serialize
 * methods store the same lists under fixed chunk numbers, so a changed number no longer matches
 * existing saves.
 */
#include "world/view/render_object.h"

#include <algorithm>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"
#include "world/view/render_visitor.h"

REGISTER_CLASS(NWorld::CRenderObject::CLASS_ID, NWorld::CRenderObject)

namespace NWorld
{
namespace
{
using NVisit::SPlacedPart;
using TSegments = nstl::vector<nstl::vector<SPlacedPart>>;

// Hands a new command to the visitor, which takes its own reference when it keeps it.
void Hand(NVisit::IRenderVisitor *visitor, NVisit::CRenderCmd *command)
{
	// Holds a reference for the length of the call, so a command the visitor does not keep is
	// released when this goes out of scope.
	const CObj<NVisit::CRenderCmd> held(command);
	visitor->AddRenderCmd(held);
}
} // namespace

int CRenderObject::SVisibilityEntry::Serialize(IBinSaver &saver)
{
	saver.Add(2, &time);
	saver.Add(3, &visible);
	return 0;
}

int CRenderObject::SRenderAttachment::Serialize(IBinSaver &saver)
{
	saver.Add(2, &startTime);
	saver.Add(3, &endTime);
	saver.AddObj(4, &renderObject);
	return 0;
}

int CRenderObject::SPlacedEffect::Serialize(IBinSaver &saver)
{
	saver.Add(2, &position);
	saver.Add(3, &angle);
	saver.Add(4, &time);
	saver.AddRecordRef(5, &sound);
	saver.AddRecordRef(6, &placedEffect);
	return 0;
}

int CRenderObject::SPostFilterEntry::Serialize(IBinSaver &saver)
{
	saver.Add(2, &startTime);
	saver.Add(3, &endTime);
	saver.Add(4, &filter);
	return 0;
}

CRenderObject::CRenderObject(CRMVersionTracker *tracker, NDb::SModel *model, NDb::SEffect *effect, NDb::SAnimSet *animSet)
	: CRMBase(tracker), pModel(model), pEffect(effect)
{
	pFigure = new CAnimatedCreature(tracker, model, animSet);
	faderDesc.useFader = true;
}

void CRenderObject::SetTerrainData(int32_t floorIndex, const nstl::vector<CVec2> &cells, uint8_t flag, CObjectBase *terrainData)
{
	// Not marked changed: it is given once, by the owner that just made the
	// object, whose own change is what the snapshot records.
	nFloorIndex = floorIndex;
	renderCells = cells;
	nRenderFlag = flag;
	pTerrainData = terrainData;
}

void CRenderObject::AddEffect(uint32_t time, bool show)
{
	MarkChanged();
	// A first call with time 500 and show false stores {0, 1} and {500, 0}, so the figure is seen
	// until 500. A first call with time 0 stores its own entry alone.
	if (time != 0 && visibility.empty())
		visibility.push_back(SVisibilityEntry{0, 1});
	visibility.push_back(SVisibilityEntry{time, static_cast<uint8_t>(show ? 1 : 0)});
}

// The effect and the sound are independent: Visit tests each record by itself, so an entry may
// carry just one of them.
void CRenderObject::AddEffectAt(uint32_t time, const CVec3 &position, float angle, NDb::SEffect *placedEffect, NDb::SSound *sound)
{
	MarkChanged();
	SPlacedEffect entry;
	entry.position = position;
	entry.angle = angle;
	entry.time = time;
	entry.sound = sound;
	entry.placedEffect = placedEffect;
	effectsAt.push_back(entry);
}

void CRenderObject::AddAttachment(uint32_t startTime, uint32_t endTime, CRenderObject *renderObject)
{
	MarkChanged();
	SRenderAttachment entry;
	entry.startTime = startTime;
	entry.endTime = endTime;
	// The entry holds its own reference to the attached object until Clear drops it; Visit passes
	// over an entry whose object is not valid.
	entry.renderObject = renderObject;
	attachments.push_back(entry);
}

void CRenderObject::AddPostFilter(uint32_t startTime, uint32_t endTime, const CVec4 &filter)
{
	MarkChanged();
	postFilters.push_back(SPostFilterEntry{startTime, endTime, filter});
}

// The model, effect, figure and terrain data stay. With no visibility entries left, VisitFigure
// takes the figure as shown from time 0 on.
void CRenderObject::Clear()
{
	MarkChanged();
	visibility.clear();
	attachments.clear();
	effectsAt.clear();
	postFilters.clear();
}

void CRenderObject::VisitModel(NVisit::IRenderVisitor *visitor)
{
	if (!visible)
		return;
	// Nobody keeps the node: the render world holds what it builds itself.
	const CObj<CObjectBase> node(visitor->CreateRenderNode(pModel));
}

// Pairs every segment of the figure with every visible stretch of the timeline and narrows the
// times to both. With segments starting at 100 and 400, a defaultEnd of 0 and the entries {0, 0}
// and {200, 1}, the commands run from 200 to 400 and from 400 on without end.
void CRenderObject::VisitFigure(NVisit::IRenderVisitor *visitor, bool asStatic, uint32_t defaultStart, uint32_t defaultEnd,
	int32_t ownerId, const NVisit::SFaderDesc &fader)
{
	TSegments segments;
	NDb::SAnimSet *animSet = nullptr;
	// Without a valid figure one empty segment stands in, so the loop below still runs once and
	// uses the default times.
	if (IsValid(pFigure))
	{
		pFigure->BuildTimeline(&segments);
		animSet = pFigure->GetAnimSet();
	}
	else
		segments.resize(1);

	// Works on a copy, because the default entry and the sorting serve the drawing alone and must
	// not alter the saved list.
	nstl::vector<SVisibilityEntry> timeline = visibility;
	if (timeline.empty())
		timeline.push_back(SVisibilityEntry{0, 1});
	// Entries of equal times keep their order: the later one governs.
	std::stable_sort(timeline.begin(), timeline.end(),
		[](const SVisibilityEntry &a, const SVisibilityEntry &b) { return a.time < b.time; });

	for (size_t i = 0; i < segments.size(); ++i)
	{
		const nstl::vector<SPlacedPart> &parts = segments[i];
		const uint32_t segmentStart = parts.empty() ? defaultStart : parts[0].startTime;
		// A following segment without parts has no start time to offer, so the current one then
		// ends at defaultEnd.
		const bool nextHasParts = i + 1 < segments.size() && !segments[i + 1].empty();
		const uint32_t segmentEnd = nextHasParts ? segments[i + 1][0].startTime : defaultEnd;
		for (size_t j = 0; j < timeline.size(); ++j)
		{
			if (timeline[j].visible == 0)
				continue;
			const bool last = j + 1 == timeline.size();
			uint32_t from = timeline[j].time;
			// The last entry has no successor and stays open, which an end of 0 expresses.
			uint32_t to = last ? 0 : timeline[j + 1].time;
			// Superseded at time 0: its interval is empty, and an end of 0
			// would read as open, showing the figure for ever.
			if (!last && to == 0)
				continue;
			if (segmentStart != 0 && segmentStart > from)
				from = segmentStart;
			// An open end takes any segment end; otherwise the earlier of the two wins. A stretch
			// to 300 in a segment ending at 250 is cut to 250.
			if (segmentEnd != 0 && (to == 0 || to > segmentEnd))
				to = segmentEnd;
			// Without a model or an effect the figure would show nothing at
			// all: its command goes out without a model, and the views show
			// a placeholder where it stands.
			if (pModel || !pEffect)
			{
				if (asStatic)
					Hand(visitor, new NVisit::CRenderCmdMesh(from, to, pModel, parts, 0, 0, fader));
				else
					Hand(visitor, new NVisit::CRenderCmdAnimMesh(from, to, pModel, animSet, parts, renderCells, nRenderFlag,
						pTerrainData, 0, 0, ownerId, fader));
			}
			// With both a model and an effect, both commands go out with the same times and parts,
			// so the effect follows the figure's path.
			if (pEffect)
				Hand(visitor, new NVisit::CRenderCmdEffect(from, to, pEffect, parts, 0, 0, fader));
		}
	}
}

void CRenderObject::Visit(NVisit::IRenderVisitor *visitor, bool asStatic, uint32_t defaultStart, uint32_t defaultEnd,
	int32_t ownerId, const NVisit::SFaderDesc &fader)
{
	// The flag stops just a chain that leads back here while this visit runs. An object attached
	// twice is visited for both entries, because the flag is cleared at the end.
	if (visitor == nullptr || bVisiting)
		return;
	bVisiting = true;
	VisitModel(visitor);
	VisitFigure(visitor, asStatic, defaultStart, defaultEnd, ownerId, fader);
	for (const SPlacedEffect &placed : effectsAt)
	{
		const SFBTransform placement = MakeFigurePlacement(placed.position, placed.angle);
		if (placed.sound)
		{
			const CObj<NGScene::CCVec3> position = new NGScene::CCVec3(placed.position);
			visitor->AddSound3D(placed.time, placed.sound, position);
		}
		if (placed.placedEffect)
			visitor->AddWindModel(placed.time, placed.placedEffect, 0, placement);
	}
	for (const SRenderAttachment &attachment : attachments)
	{
		// The entry's times go in as the default bounds, so they apply to segments without parts;
		// segments with parts start at their own times.
		if (IsValid(attachment.renderObject))
			attachment.renderObject->Visit(visitor, true, attachment.startTime, attachment.endTime, ownerId, fader);
	}
	// Sent last, so that the filters also cover what the attachments have drawn.
	for (const SPostFilterEntry &entry : postFilters)
		Hand(visitor, new NVisit::CRenderCmdPostFilter(entry.startTime, entry.endTime, entry.filter));
	bVisiting = false;
}

int CRenderObject::Serialize(IBinSaver &saver)
{
	saver.AddBase<CRMBase>(this);
	saver.AddRecordRef(2, &pModel);
	saver.AddRecordRef(3, &pEffect);
	saver.AddObj(4, &pFigure);
	saver.Add(5, &nFloorIndex);
	saver.Add(6, &nRenderFlag);
	saver.Add(7, &renderCells);
	saver.AddObj(8, &pTerrainData);
	saver.Add(9, &visibility);
	saver.Add(10, &attachments);
	saver.Add(11, &effectsAt);
	saver.Add(12, &postFilters);
	saver.Add(13, &faderDesc);
	// The flag travels as a byte and is assigned back in both directions: writing leaves it as it
	// was, reading takes any value but 0 as visible.
	uint8_t shown = visible ? 1 : 0;
	saver.Add(14, &shown);
	visible = shown != 0;
	return 0;
}
} // namespace NWorld
