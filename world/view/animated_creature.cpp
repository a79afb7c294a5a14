/*
 * Keeps a queue of timed entries (poses, walks, actions, rests) for one figure and works out how
 * long they last. The methods that write the timeline first mark the object changed, then append
 * entries; SetAnimation also empties what was there. MoveAlongPath and PlayAction need a length
 * before they can place the rest that follows: a walk's comes from path length and speed, an
 * action's from an animator created just for timing. BuildTimeline later filters the queue into
 * what is displayed.
 */
#include "world/view/animated_creature.h"

#include <cmath>

#include "fileio/bin_saver.h"
#include "misc/class_registry.h"
#include "world/state/version_tracker.h"

REGISTER_CLASS(NWorld::CAnimatedCreature::CLASS_ID, NWorld::CAnimatedCreature)

namespace NWorld
{
namespace
{
constexpr float HALF_PI = 1.5707964f;

// Whole milliseconds toward zero, held to what a time can be: a negative
// span (a mark before the cut) is 0, an endless one the last time.
uint32_t ToMilliseconds(double ms)
{
	// Written as a negated test so that a NaN also ends here; converting it to an integer would be
	// undefined.
	if (!(ms > 0))
		return 0;
	// A double beyond the range of uint32_t must not reach the cast, whose result would be
	// undefined.
	if (ms >= 4294967295.0)
		return 0xFFFFFFFFu;
	return static_cast<uint32_t>(ms);
}

uint32_t SecondsToMilliseconds(float seconds) { return ToMilliseconds(seconds * 1000.0); }

// The first time of the named marks, when there is one.
bool FirstMark(IFigureAnimator *animator, int32_t handle, const char *name, nstl::vector<float> *times)
{
	// Emptied first so that times from an earlier call cannot pass for marks. On true the list has
	// at least one entry, so callers may read element 0.
	times->clear();
	return animator->GetTextKeyTimes(times, handle, name) > 0 && !times->empty();
}

// How long a walk along the points takes at the speed. The quotient is taken
// in double precision: a length of 6 at the single-precision speed 0.003
// lasts 1999 ms, just below 2000. A walk without a usable speed takes no time.
uint32_t WalkMilliseconds(const nstl::vector<CVec3> &points, float speed)
{
	if (!(speed > 0))
		return 0;
	return ToMilliseconds(static_cast<double>(NVisit::GetPolylineLength(points)) / static_cast<double>(speed));
}

// These kinds turn the figure toward a target and have a key moment of their own, unlike the plain
// actions below, which keep the given facing and report their whole length.
bool IsAttackLike(int32_t kind)
{
	switch (kind)
	{
	case NVisit::ANIMATION_ATTACK:
	case NVisit::ANIMATION_RANGE_ATTACK:
	case NVisit::ANIMATION_CAST:
	case NVisit::ANIMATION_SPEC_ABILITY:
	case NVisit::ANIMATION_SPEC_ABILITY1:
	case NVisit::ANIMATION_SPEC_ABILITY2:
		return true;
	default:
		return false;
	}
}

bool IsPlainAction(int32_t kind)
{
	switch (kind)
	{
	case NVisit::ANIMATION_HIT:
	case NVisit::ANIMATION_DEATH:
	case NVisit::ANIMATION_MOVE_START:
	case NVisit::ANIMATION_MOVE_END:
	case NVisit::ANIMATION_IDLE_AGAIN:
		return true;
	default:
		return false;
	}
}

// Kinds after which the figure stays in its last pose.
bool EndsWithoutRest(int32_t kind)
{
	return kind == NVisit::ANIMATION_DEATH || kind == NVisit::ANIMATION_SPEC_ABILITY1 || kind == NVisit::ANIMATION_IDLE_AGAIN;
}
} // namespace

SFBTransform MakeFigurePlacement(const CVec3 &position, float facing)
{
	SFBTransform placement;
	MakeFBTransform(&placement, CVec3(1, 1, 1), position, facing);
	return placement;
}

CAnimatedCreature::CAnimatedCreature(CRMVersionTracker *tracker, NDb::SModel *model, NDb::SAnimSet *animSet)
	: CRMBase(tracker), pModel(model), pAnimSet(animSet)
{
}

// Does not mark the object changed itself; a caller must do so before appending.
void CAnimatedCreature::Append(uint32_t time, int32_t kind, const SFBTransform &placement, bool cutStart, bool cutEnd)
{
	NVisit::SPlacedPart part;
	part.startTime = time;
	part.kind = kind;
	part.placement = placement;
	part.cutStart = cutStart ? 1 : 0;
	part.cutEnd = cutEnd ? 1 : 0;
	queue.push_back(part);
}

void CAnimatedCreature::SetAnimation(uint32_t time, const CVec3 &position, float facing, bool held)
{
	MarkChanged();
	nPathStartTime = time;
	pathPoints.clear();
	queue.clear();
	Append(time, held ? NVisit::ANIMATION_HELD : NVisit::ANIMATION_IDLE, MakeFigurePlacement(position, facing), false, false);
}

void CAnimatedCreature::AddPose(uint32_t time, const CVec3 &position, float facing)
{
	MarkChanged();
	Append(time, NVisit::ANIMATION_HELD, MakeFigurePlacement(position, facing), false, false);
}

void CAnimatedCreature::QueueAnimation(uint32_t time, const CVec3 &, const CVec3 &position, float facing)
{
	AddPose(time, position, facing);
}

float CAnimatedCreature::GetMoveSpeed(float defaultSpeed) const
{
	const NDb::SBasicSkelAnim *move = NVisit::FindAnimationRecord(pAnimSet, NVisit::ANIMATION_MOVE);
	if (move != nullptr && move->moveSpeed > 0)
	{
		// The factor 0.001 turns units per second into units per millisecond: a playback speed of
		// 1 and a move speed of 3 give 0.003.
		const float speed = static_cast<float>(static_cast<double>(move->speed) * move->moveSpeed * 0.001);
		// A record whose playback speed is 0 or less would make the walk endless.
		if (speed > 0)
			return speed;
	}
	return defaultSpeed;
}

uint32_t CAnimatedCreature::MoveAlongPath(int32_t mode, uint32_t time, const nstl::vector<CVec3> &points,
	const CVec3 &finalPosition, float finalFacing, float defaultSpeed)
{
	MarkChanged();
	nPathStartTime = time;
	pathPoints = points;
	// In other modes the path and its start time are already replaced here, but the queue and the
	// walking speed stay as they were.
	if (mode != MODE_WALK)
		return 0;
	// Stored as well as used, because GetPathPlacement and BuildTimeline need the same speed
	// later.
	fWalkSpeed = GetMoveSpeed(defaultSpeed);
	const SFBTransform arrival = MakeFigurePlacement(finalPosition, finalFacing);
	uint32_t duration = 0;
	if (!points.empty())
	{
		duration = WalkMilliseconds(points, fWalkSpeed);
		Append(time, NVisit::ANIMATION_MOVE, arrival, false, false);
	}
	// The rest starts when the walk ends: 6 units at 0.003 from time 5000 take 1999 ms, so it
	// begins at 6999. If the walk takes no time, both entries start together and BuildTimeline
	// shows only the rest.
	Append(time + duration, NVisit::ANIMATION_IDLE, arrival, false, false);
	return duration;
}

uint32_t CAnimatedCreature::GetWalkDuration(int32_t mode, const nstl::vector<CVec3> &points, float defaultSpeed) const
{
	if (mode != MODE_WALK)
		return FALLBACK_DURATION;
	if (points.empty())
		return 0;
	return WalkMilliseconds(points, GetMoveSpeed(defaultSpeed));
}

uint32_t CAnimatedCreature::PlayAction(int32_t kind, uint32_t time, const CVec3 &target, const CVec3 &position, float facing,
	nstl::vector<uint32_t> *keyTimes, bool cutStart, bool cutEnd)
{
	MarkChanged();
	const SFBTransform rest = MakeFigurePlacement(position, facing);
	// Kinds that match no branch below, such as a move or a held pose, queue no action and keep
	// both fallbacks: the rest comes 2000 ms later and the answer is 1000.
	uint32_t duration = FALLBACK_DURATION;
	uint32_t result = FALLBACK_KEY_TIME;
	if (kind == NVisit::ANIMATION_IDLE)
	{
		duration = 0;
		result = 0;
	}
	else if (IsPlainAction(kind))
	{
		Append(time, kind, rest, cutStart, cutEnd);
		duration = GetActionDuration(kind, cutStart, cutEnd);
		result = duration;
	}
	else if (IsAttackLike(kind))
	{
		float turned = facing;
		// Facing 0 looks along negative y, hence the quarter turn: a target straight along
		// negative y gives -pi/2 + pi/2 = 0, one along positive x gives pi/2. Height plays no
		// part.
		if (target != CVec3(0, 0, 0))
			turned = std::atan2(target.y - position.y, target.x - position.x) + HALF_PI;
		Append(time, kind, MakeFigurePlacement(position, turned), cutStart, cutEnd);
		duration = GetActionDuration(kind, cutStart, cutEnd);
		// The rest waits for the whole action while the caller gets the key moment: with a length
		// of 1.2 s and a mark at 0.5 s, the rest is queued at time + 1200 and the answer is 500.
		result = GetActionKeyTime(kind, cutStart, keyTimes);
	}
	if (!EndsWithoutRest(kind))
		Append(time + duration, NVisit::ANIMATION_IDLE, rest, false, false);
	return result;
}

CAnimatedCreature::SAnimator CAnimatedCreature::MakeAnimator(NDb::SModel *model, NDb::SAnimSet *animSet, int32_t kind)
{
	SAnimator result;
	if (model == nullptr || animSet == nullptr)
		return result;
	NDb::SBasicSkelAnim *animation = NVisit::FindAnimationRecord(animSet, kind);
	if (animation == nullptr)
		return result;
	CObj<IFigureAnimator> animator = CreateFigureAnimator(model);
	if (!IsValid(animator))
		return result;
	const int32_t handle = animator->PlayAnimation(0, animation, 1.0f, -1);
	// An animation the animator cannot play times nothing: the fallbacks apply.
	if (handle < 0)
		return result;
	result.animator = animator;
	result.handle = handle;
	return result;
}

uint32_t CAnimatedCreature::GetActionDuration(int32_t kind, bool cutStart, bool cutEnd) const
{
	if (kind == NVisit::ANIMATION_MOVE || kind == NVisit::ANIMATION_HELD)
		return FALLBACK_DURATION;
	const SAnimator timing = MakeAnimator(pModel, pAnimSet, kind);
	if (!timing.animator)
		return FALLBACK_DURATION;
	float seconds = timing.animator->GetDuration(timing.handle);
	nstl::vector<float> marks;
	// The end mark replaces the length, so it must be applied before the start mark is subtracted.
	// A 2 s animation with its end cut at 1.5 s and its start at 0.25 s lasts 1250 ms.
	if (cutEnd && FirstMark(timing.animator, timing.handle, NVisit::MARK_CUT_END, &marks))
		seconds = marks[0];
	if (cutStart && FirstMark(timing.animator, timing.handle, NVisit::MARK_CUT_START, &marks))
		seconds -= marks[0];
	return SecondsToMilliseconds(seconds);
}

uint32_t CAnimatedCreature::GetActionKeyTime(int32_t kind, bool cutStart, nstl::vector<uint32_t> *keyTimes) const
{
	// Without an animation there are no marks to report.
	if (keyTimes != nullptr)
		keyTimes->clear();
	if (kind == NVisit::ANIMATION_MOVE || kind == NVisit::ANIMATION_HELD)
		return FALLBACK_KEY_TIME;
	const SAnimator timing = MakeAnimator(pModel, pAnimSet, kind);
	if (!timing.animator)
		return FALLBACK_KEY_TIME;
	nstl::vector<float> actions;
	// Half the length stands in until an action mark is found: 2 s gives 1000 ms.
	float moment = timing.animator->GetDuration(timing.handle) * 0.5f;
	if (FirstMark(timing.animator, timing.handle, NVisit::MARK_ACTION, &actions))
		moment = actions[0];
	else
		actions.clear();
	nstl::vector<float> cut;
	if (cutStart && FirstMark(timing.animator, timing.handle, NVisit::MARK_CUT_START, &cut))
	{
		// Times count from the cut start, so the moment and the marks shift together: marks at
		// 0.75 and 1 s with a cut at 0.25 s become 500 and 750 ms. A mark before the cut turns
		// negative and is reported as 0.
		moment -= cut[0];
		for (float &action : actions)
			action -= cut[0];
	}
	// Without an action mark the list stays empty, although the half-length moment is still
	// answered.
	if (keyTimes != nullptr)
	{
		for (float action : actions)
			keyTimes->push_back(SecondsToMilliseconds(action));
	}
	return SecondsToMilliseconds(moment);
}

bool CAnimatedCreature::GetPathPlacement(uint32_t time, CVec3 *position, float *heading) const
{
	if (pathPoints.empty() || position == nullptr || heading == nullptr)
		return false;
	// The difference as a signed number: a time before the walk started lies
	// before the path (its first point), not 49 days after it.
	const int32_t elapsed = static_cast<int32_t>(time - nPathStartTime);
	CVec3 direction(0, 0, 1);
	NVisit::SamplePolyline(pathPoints, fWalkSpeed, static_cast<float>(elapsed), position, &direction);
	*heading = NVisit::DirectionToHeading(direction);
	return true;
}

void CAnimatedCreature::BuildTimeline(nstl::vector<nstl::vector<NVisit::SPlacedPart>> *groups) const
{
	groups->clear();
	groups->resize(1);
	nstl::vector<NVisit::SPlacedPart> &group = (*groups)[0];
	for (size_t i = 0; i < queue.size(); ++i)
	{
		// Each entry is compared only with its direct successor, and the last one is always kept.
		// Start times 0, 100, 100, 50 leave the entries at 0 and 50.
		if (i + 1 < queue.size() && !(queue[i].startTime < queue[i + 1].startTime))
			continue;
		group.push_back(queue[i]);
		// Queue entries are stored without a path; it is attached to the copy in the group, so
		// this const method leaves the queue alone.
		if (queue[i].kind == NVisit::ANIMATION_MOVE)
			group.back().path = new NVisit::CAnimationPath(pathPoints, fWalkSpeed);
	}
}

int CAnimatedCreature::Serialize(IBinSaver &saver)
{
	// The chunk numbers identify the parts in saved games, so an existing number must keep its
	// meaning.
	saver.AddBase<CRMBase>(this);
	saver.AddRecordRef(2, &pModel);
	saver.AddRecordRef(3, &pAnimSet);
	saver.Add(4, &pathPoints);
	saver.Add(5, &nPathStartTime);
	saver.Add(6, &fWalkSpeed);
	saver.Add(7, &queue);
	return 0;
}
} // namespace NWorld
