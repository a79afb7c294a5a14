/*
 * Keeps one shared tuning struct for the mission camera and the console commands that edit it. Two
 * commands take seven numbers and fill the field of view and a set of limits; the others set one
 * float and share a single handler driven by a table. The context pointer given at registration
 * tells a handler which limits, or which table row, it works on.
 */
#include "screens/cameras/mission_camera.h"

#include "console/console_registry.h"
#include "console/console_stream.h"

namespace NCamera
{
namespace
{
// The limits commands take angles in degrees, while the limits hold radians: 90 becomes about
// 1.5708.
constexpr float RADIANS_PER_DEGREE = 0.017453293f;

// One element of the limits or soft limits a single-value command sets.
struct SValueCommand
{
	// The row's address is the command's context, so the handler finds here the element to change
	// and the texts to print.
	const char *name;
	bool soft;
	// A pointer to member lets one handler reach whichever float of SCameraLimits the row names,
	// in either set of limits.
	float SCameraLimits::*element;
	const char *usage;
	const char *label;
};

// A new row is enough to add a command. Values set this way are stored as typed, with no
// conversion from degrees.
const SValueCommand VALUE_COMMANDS[] = {
	{"mission_camera_attenuation", false, &SCameraLimits::attenuation,
		"Usage: mission_camera_attenuation <attenuation>", "attenuation="},
	{"mission_camera_softattenuation", true, &SCameraLimits::attenuation,
		"Usage: mission_camera_softattenuation <attenuation>", "softattenuation="},
	{"mission_camera_minheight", false, &SCameraLimits::minHeight, "Usage: mission_camera_minheight <height>",
		"min height="},
	{"mission_camera_scroll_acceleration", false, &SCameraLimits::scrollAcceleration,
		"Usage: mission_camera_scroll_acceleration <acceleration>", "scroll acceleration="},
	{"mission_camera_scroll_speed", false, &SCameraLimits::scrollSpeed, "Usage: mission_camera_scroll_speed <speed>",
		"scroll speed="},
	{"mission_camera_zoom_acceleration", false, &SCameraLimits::zoomAcceleration,
		"Usage: mission_camera_zoom_acceleration <acceleration>", "zoom acceleration="},
	{"mission_camera_zoom_speed", false, &SCameraLimits::zoomSpeed, "Usage: mission_camera_zoom_speed <speed>",
		"zoom speed="},
	{"mission_camera_yaw_speed", false, &SCameraLimits::yawSpeed, "Usage: mission_camera_yaw_speed <speed>",
		"yaw speed="},
	{"mission_camera_yaw_acceleration", false, &SCameraLimits::yawAcceleration,
		"Usage: mission_camera_yaw_acceleration <acceleration>", "yaw acceleration="},
	{"mission_camera_pitch_speed", false, &SCameraLimits::pitchSpeed, "Usage: mission_camera_pitch_speed <speed>",
		"pitch speed="},
};

// The words are numbers as atof reads them: anything else counts as 0.
float Argument(const nstl::vector<nstl::wstring> &args, size_t index) { return NGlobal::ParseWideFloat(args[index]); }

void SetLimitsCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *context)
{
	const bool soft = context != nullptr;
	// The count is checked before anything is written, so a wrong call leaves the tuning as it
	// was, and the indexes 0 to 6 below are in range.
	if (args.size() != 7)
	{
		GetConsoleOut() << (soft ? "Usage: mission_camera_softlimits FOV minRod maxRod minPitch maxPitch minYaw maxYaw"
								 : "Usage: mission_camera_limits FOV minRod maxRod minPitch maxPitch minYaw maxYaw")
						<< CConsoleStream::EndLine;
		return;
	}
	SMissionCamera &mission = GetMissionCamera();
	SCameraLimits &limits = soft ? mission.softLimits : mission.limits;
	// There is one field of view for both sets, so the soft command changes it too.
	mission.fov = Argument(args, 0);
	limits.minDistance = Argument(args, 1);
	limits.maxDistance = Argument(args, 2);
	limits.minPitch = Argument(args, 3) * RADIANS_PER_DEGREE;
	limits.maxPitch = Argument(args, 4) * RADIANS_PER_DEGREE;
	limits.minYaw = Argument(args, 5) * RADIANS_PER_DEGREE;
	limits.maxYaw = Argument(args, 6) * RADIANS_PER_DEGREE;
}

void SetValueCommand(const nstl::string &, const nstl::vector<nstl::wstring> &args, void *context)
{
	const SValueCommand &command = *static_cast<const SValueCommand *>(context);
	SMissionCamera &mission = GetMissionCamera();
	SCameraLimits &limits = command.soft ? mission.softLimits : mission.limits;
	// Bound before the count check because both the printout and the assignment use it.
	float &value = limits.*command.element;
	// Calling the command with no argument is thus the way to see its current value.
	if (args.size() != 1)
	{
		GetConsoleOut() << command.usage << CConsoleStream::EndLine;
		GetConsoleOut() << command.label << value << CConsoleStream::EndLine;
		return;
	}
	value = Argument(args, 0);
}
} // namespace

SMissionCamera &GetMissionCamera()
{
	static SMissionCamera mission;
	return mission;
}

void RegisterMissionCameraCommands()
{
	static bool registered = false;
	if (registered)
		return;
	registered = true;
	// Any non-null context marks the soft limits.
	static int softMark = 0;
	// A null context selects the hard limits in SetLimitsCommand.
	NGlobal::RegisterCommand("mission_camera_limits", &SetLimitsCommand, nullptr);
	// The mark is static because the console keeps its address; its value is not read.
	NGlobal::RegisterCommand("mission_camera_softlimits", &SetLimitsCommand, &softMark);
	for (const SValueCommand &command : VALUE_COMMANDS)
		NGlobal::RegisterCommand(command.name, &SetValueCommand, const_cast<SValueCommand *>(&command));
	// The variables write straight into the shared struct, whose static lifetime keeps these
	// pointers valid.
	SMissionCamera &mission = GetMissionCamera();
	NGlobal::RegisterVar("mission_camera_proj_center_x", &NGlobal::CopyDword, &mission.projCenterX, NGlobal::CValue(0),
		NGlobal::STORE_USER);
	NGlobal::RegisterVar("mission_camera_proj_center_y", &NGlobal::CopyDword, &mission.projCenterY, NGlobal::CValue(0),
		NGlobal::STORE_USER);
	// Kept by the console for the interface; nothing here reads it.
	NGlobal::RegisterVar("ui_showhints", nullptr, nullptr, NGlobal::CValue(1), NGlobal::STORE_USER);
}
} // namespace NCamera
