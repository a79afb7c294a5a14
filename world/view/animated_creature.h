#pragma once
// The animation timeline of one animated figure of the world (a map object,
// a hero, a creature stack in combat, an actor of a cut scene): where it
// stands, when it walks along which path, which action it plays from which
// moment. The game logic writes it while commands run and asks it how long
// an action lasts and when its decisive moment (the blow, the shot) comes,
// so that it can schedule what follows. It draws nothing: its render object
// reads the timeline and turns it into render commands.
//
// It is a versioned world object: every change marks it changed, so the
// timeline travels with the world's versions, checksums and saved games.
// All times are world times in milliseconds, compared as unsigned numbers.
#include <cstdint>

#include "fileio/resource_db.h"
#include "misc/nstl/vector.h"
#include "misc/vectors.h"
#include "world/records/db_external_records.h"
#include "world/state/rm_base.h"
#include "world/view/animation_kinds.h"
#include "world/view/animation_path.h"
#include "world/view/figure_animator.h"

namespace NWorld
{
class CAnimatedCreature : public CRMBase
{
	OBJECT_BASIC_METHODS(CAnimatedCreature);

public:
	static constexpr uint32_t CLASS_ID = 0x75144CC0;
	// The length of an action and the time of its key moment when the figure
	// has no animation of its kind to time it by.
	static constexpr uint32_t FALLBACK_DURATION = 2000;
	static constexpr uint32_t FALLBACK_KEY_TIME = 1000;
	// The walk mode of MoveAlongPath that queues the walk; other modes only
	// remember the path.
	static constexpr int32_t MODE_WALK = 1;

	// An animation started on a fresh animator, to time it.
	struct SAnimator
	{
		CObj<IFigureAnimator> animator;
		int32_t handle = -1;
	};

	CAnimatedCreature() = default;
	// Registers with the tracker; empty path and timeline.
	CAnimatedCreature(CRMVersionTracker *tracker, NDb::SModel *model, NDb::SAnimSet *animSet);

	NDb::SModel *GetModel() const { return pModel.GetPtr(); }
	NDb::SAnimSet *GetAnimSet() const { return pAnimSet.GetPtr(); }
	const nstl::vector<CVec3> &GetPathPoints() const { return pathPoints; }
	uint32_t GetPathStartTime() const { return nPathStartTime; }
	float GetWalkSpeed() const { return fWalkSpeed; }
	// The timeline in the order the entries were added.
	const nstl::vector<NVisit::SPlacedPart> &GetQueue() const { return queue; }

	// Starts the timeline anew: the path is forgotten and the figure stands at
	// the position from the time on, idle (held: a held pose, kind 13).
	void SetAnimation(uint32_t time, const CVec3 &position, float facing, bool held);
	// Appends a held pose (kind 13) from the time on; nothing is dropped.
	void AddPose(uint32_t time, const CVec3 &position, float facing);
	// The same, under the name the cut-scene uses; a pose does not turn, so
	// the offset is not read.
	void QueueAnimation(uint32_t time, const CVec3 &offset, const CVec3 &position, float facing);
	// Remembers the path; in walk mode queues the walk along it and the rest
	// at the final placement when it ends. Answers the walk's length in ms (0
	// outside walk mode). The walking speed comes from the set's "move"
	// animation, else (also when that gives 0 or less) from defaultSpeed, in
	// world units per millisecond.
	uint32_t MoveAlongPath(int32_t mode, uint32_t time, const nstl::vector<CVec3> &points, const CVec3 &finalPosition,
		float finalFacing, float defaultSpeed);
	// Queues the action of that kind at the time, turned to the target (for
	// attacks, casts and special abilities, unless the target is the origin),
	// and the return to rest at the old facing when it ends (not after death
	// and kinds 8 and 12). Answers the ms from the time to the action's key
	// moment (its length for the kinds without one); keyTimes, when given,
	// receives the ms of every "action" mark of an attack-like kind.
	uint32_t PlayAction(int32_t kind, uint32_t time, const CVec3 &target, const CVec3 &position, float facing,
		nstl::vector<uint32_t> *keyTimes = nullptr, bool cutStart = false, bool cutEnd = false);
	// The action's length in ms, cut to its marks when asked.
	uint32_t GetActionDuration(int32_t kind, bool cutStart, bool cutEnd) const;
	// The ms from the action's start to its first "action" mark (half its
	// length without one); keyTimes, when given, receives every mark's ms.
	uint32_t GetActionKeyTime(int32_t kind, bool cutStart, nstl::vector<uint32_t> *keyTimes) const;
	// The walk's length that MoveAlongPath would answer for these points,
	// without changing anything: 2000 outside walk mode, 0 for no points.
	uint32_t GetWalkDuration(int32_t mode, const nstl::vector<CVec3> &points, float defaultSpeed) const;
	// Where the figure is on its path at the time and which way it heads;
	// false when there is no path. Before the walk started: its first point.
	bool GetPathPlacement(uint32_t time, CVec3 *position, float *heading) const;
	// The entries to display, as one group: every entry that a later one does
	// not supersede (an entry is superseded when the next one starts no later);
	// walk entries carry their own path.
	void BuildTimeline(nstl::vector<nstl::vector<NVisit::SPlacedPart>> *groups) const;

	// A fresh animator playing the kind's animation of the set, to time it;
	// none without a model, a set, an animation of the kind or a factory.
	static SAnimator MakeAnimator(NDb::SModel *model, NDb::SAnimSet *animSet, int32_t kind);

	// Chunk 1 the world-object part, 2 model, 3 animation set, 4 path points,
	// 5 path start time, 6 walking speed, 7 timeline.
	int Serialize(IBinSaver &saver) override;

private:
	float GetMoveSpeed(float defaultSpeed) const;
	void Append(uint32_t time, int32_t kind, const SFBTransform &placement, bool cutStart, bool cutEnd);

	NDb::CRecordRef<NDb::SModel> pModel;
	NDb::CRecordRef<NDb::SAnimSet> pAnimSet;
	nstl::vector<CVec3> pathPoints;
	uint32_t nPathStartTime = 0;
	float fWalkSpeed = 0;
	nstl::vector<NVisit::SPlacedPart> queue;
};

// The placement of a figure: at the position, turned by the facing about the
// vertical axis, at unit scale.
SFBTransform MakeFigurePlacement(const CVec3 &position, float facing);
} // namespace NWorld
