#pragma once
// Sounds that play, or will play, on a mixer channel: a 2D sound and a
// positioned 3D sound. Each follows its owner's clock and the loader node of
// its sample; the layer steps it once per frame.
#include <cstdint>

#include "fileio/value_nodes.h"
#include "misc/vectors.h"
#include "sound/fm_sample.h"

namespace NFMSound
{
struct SPlayParams
{
	uint32_t startTime = 0;    // milliseconds of the owner's clock
	uint32_t loopStopTime = 0; // milliseconds; 0 = none
	int32_t passes = 0;        // passes of a looping sound; below 2 = unlimited
};

// The node that yields a sound's sample (in practice a sample loader).
using TSampleNode = CPtrFuncBase<CSample>;
using TPositionNode = CFuncBase<CVec3>;

class CChannel : public CObjectBase
{
public:
	// A sound that late by less than this starts from the beginning.
	static constexpr uint32_t LATE_START_MS = 50;

	CChannel() = default;
	CChannel(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode);
	// Stops the mixer channel.
	~CChannel() override;

	// One step; false when the sound has ended (the layer then drops it).
	virtual bool Update() = 0;
	virtual int GetChannel() const { return nChannel; }

	// Whether the layer dropped the sound because it had ended (false for null).
	static bool IsFinished(const CChannel *channel) { return channel != nullptr && channel->bFinished; }
	void MarkFinished() { bFinished = true; }
	bool IsStarted() const { return bStarted; }
	int32_t GetPass() const { return nPass; }

protected:
	// Refreshes the clock; when it did not move since the last step the
	// channel stops (to start again when it moves) and the answer is false.
	bool CheckTime(uint32_t *now);
	// The sample, loading it when it is missing; null while its file is read.
	CSample *GetSample();
	// Due: not started and the clock past the start time; the offset to
	// start at is the lateness, or 0 below LATE_START_MS.
	bool IsDue(uint32_t now, uint32_t *offset) const;
	void SetChannel(int channel, CSample *sample);
	// Moves a just-started channel to elapsed milliseconds into the sound;
	// false (channel stopped) when a sound that does not loop is over by then.
	bool Seek(uint32_t elapsed, CSample *sample);
	// Follows the passes of a looping sound; false once the channel stopped.
	bool TrackPasses(uint32_t now);
	// Starts the sample on a free channel, paused; false (with the debugger
	// line "Can't find free channel.") when there is none.
	bool PlayPaused(CSample *sample);

	int32_t nChannel = -1;
	bool bStarted = false;
	int32_t nPass = 1;
	int32_t nLastPosition = 0;
	CNodeWatch<TSampleNode> sample;
	uint32_t nStartTime = 0;
	uint32_t nLoopStopTime = 0;
	int32_t nPasses = 0;
	bool bFinished = false;
	CNodeWatch<CCTime> time;
};

class CSound2D : public CChannel
{
	OBJECT_NOCOPY_METHODS(CSound2D);

public:
	CSound2D() = default;
	CSound2D(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode) : CChannel(sampleNode, params, timeNode) {}

	bool Update() override;
};

class CSound3D : public CChannel
{
	OBJECT_NOCOPY_METHODS(CSound3D);

public:
	// Positions and velocities sent to the mixer are a tenth of world units.
	static constexpr float POSITION_SCALE = 0.1f;

	CSound3D() = default;
	CSound3D(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode, TPositionNode *positionNode);
	// Shares the three nodes; the versions seen start again.
	CObjectBase *Clone() const override;

	bool Update() override;

	const CVec3 &GetLastVelocity() const { return lastVelocity; }

private:
	void Place(uint32_t now);

	CVec3 lastPosition;
	CVec3 lastVelocity;
	uint32_t nLastUpdateTime = 0xFFFFFFFFu;
	CNodeWatch<TPositionNode> position;
};

// New sounds on the channel list (its reference is the only one they carry).
// Null while the layer is stopped or when a node is null or destroyed.
CSound2D *CreateSound2D(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode);
CSound3D *CreateSound3D(TSampleNode *sampleNode, const SPlayParams &params, CCTime *timeNode, TPositionNode *positionNode);
} // namespace NFMSound
