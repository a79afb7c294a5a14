/*
 * Turns a clock node's milliseconds into a matrix that scales and slides a texture. NeedUpdate
 * compares the clock's version with the last one seen, and Recalc rebuilds the stored matrix from
 * the clock's value and the three saved settings.
 */
#include "scene/sky/cloud_mover.h"

#include <cmath>

#include "misc/class_registry.h"

REGISTER_CLASS(0x20162300, NGScene::CCloudMover)
DEFINE_REGISTRATION_UNIT(SceneCloudMover)

namespace NGScene
{
SHMatrix MakeCloudMatrix(uint32_t timeMs, const CVec2 &scale, float direction, float speed)
{
	// Seconds times speed, written as the time over the milliseconds one
	// texture width takes, so a speed of 0 gives no movement at all.
	const double moved = speed == 0 ? 0.0 : double(timeMs) / (1000.0 / double(speed));
	const double angle = double(direction) * 3.14159265358979323846 / 180.0;
	SHMatrix matrix = SHMatrix::Identity();
	matrix.m[0][0] = 1.0f / scale.x;
	// fmod keeps the dividend's sign: 3000 ms at speed 0.25 and 180 degrees gives -0.75, not 0.25.
	matrix.m[0][2] = float(std::fmod(std::cos(angle) * moved, 1.0));
	matrix.m[1][1] = 1.0f / scale.y;
	matrix.m[1][2] = float(std::fmod(std::sin(angle) * moved, 1.0));
	return matrix;
}

CCloudMover::CCloudMover() { value = SHMatrix::Identity(); }

CCloudMover::CCloudMover(TTimeNode *time, const CVec2 &scale, float direction, float speed)
	: time(time), scale(scale), direction(direction), speed(speed)
{
	value = SHMatrix::Identity();
}

bool CCloudMover::NeedUpdate()
{
	if (!IsValid(time))
		return false;
	time->Refresh();
	const bool moved = time->GetVersion() != seenVersion;
	// Remembering the version here makes a second call answer false until the clock moves again.
	seenVersion = time->GetVersion();
	return moved;
}

void CCloudMover::Recalc()
{
	const uint32_t now = IsValid(time) ? time->GetValue() : 0;
	value = MakeCloudMatrix(now, scale, direction, speed);
}

int CCloudMover::Serialize(IBinSaver &saver)
{
	saver.AddObj(2, &time);
	saver.DataChunk(3, &scale, 8, 1);
	saver.DataChunk(4, &direction, 4, 1);
	saver.DataChunk(5, &speed, 4, 1);
	// The seen version is not saved, so a loaded mover starts from 0 and recalculates at any other
	// clock version.
	if (saver.IsReading())
		seenVersion = 0;
	return 0;
}
} // namespace NGScene
