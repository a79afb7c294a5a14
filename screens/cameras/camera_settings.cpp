/*
 * Binds the fields of one shared settings struct to console variables and turns the sensitivities
 * into input command scales. When a variable changes, its callback stores the new value in the
 * struct and, for most variables, then sets the command scales again from it.
 */
#include "screens/cameras/camera_settings.h"

#include "console/console_registry.h"
#include "main/input_commands.h"

namespace NCamera
{
namespace
{
void SetBoolAndApply(const nstl::string &name, const NGlobal::CValue &value, void *data)
{
	// The store must come first, because the scales are computed from the struct and not from the
	// value passed in. The inversion flags feed no scale, so for them the second call just sets
	// the same scales again.
	NGlobal::FloatIsOne(name, value, data);
	ApplyCameraSensitivity();
}

void SetFloatAndApply(const nstl::string &name, const NGlobal::CValue &value, void *data)
{
	NGlobal::CopyDword(name, value, data);
	ApplyCameraSensitivity();
}

void RegisterBool(const char *name, bool *data)
{
	// The console hands the pointer back to the callback, so the field must outlive the
	// registration.
	NGlobal::RegisterVar(name, &SetBoolAndApply, data, NGlobal::CValue(0), NGlobal::STORE_USER);
}

void RegisterFloat(const char *name, float *data, float defaultValue, int storeLevel, NGlobal::TChangeCallback callback)
{
	*data = defaultValue;
	// The field already holds the default here, so it does not depend on the callback being run at
	// registration.
	NGlobal::RegisterVar(name, callback, data, NGlobal::CValue(defaultValue), storeLevel);
}
} // namespace

SCameraSettings &GetCameraSettings()
{
	// Built on the first call and kept until the program exits, which keeps the field pointers
	// given to the console valid.
	static SCameraSettings settings;
	return settings;
}

void ApplyCameraSensitivity()
{
	const SCameraSettings &s = GetCameraSettings();
	struct SScale
	{
		const char *command;
		float value;
	};
	// One variable drives several commands: setting game_scrollsensitivity to 2 scales
	// camera_strafe and camera_forward by 2 and leaves their mouse counterparts alone.
	const SScale scales[] = {
		{"camera_zoom", s.cameraSensitivity},
		{"camera_pitch", s.cameraSensitivity},
		{"camera_rotate", s.cameraSensitivity},
		{"camera_strafe", s.scrollSensitivity},
		{"camera_forward", s.scrollSensitivity},
		{"camera_zoom_mouse", s.cameraSensitivityMouse},
		{"camera_pitch_mouse", s.cameraSensitivityMouse},
		{"camera_rotate_mouse", s.cameraSensitivityMouse},
		{"camera_strafe_mouse", s.scrollSensitivityMouse},
		{"camera_forward_mouse", s.scrollSensitivityMouse},
	};
	for (const SScale &scale : scales)
		NInput::SetCommandScale(scale.command, scale.value);
}

void RegisterCameraSettings()
{
	static bool registered = false;
	if (registered)
		return;
	registered = true;
	SCameraSettings &s = GetCameraSettings();
	RegisterBool("game_invertturnx", &s.invertTurnX);
	RegisterBool("game_invertturny", &s.invertTurnY);
	RegisterBool("game_invertscrollx", &s.invertScrollX);
	RegisterBool("game_invertscrolly", &s.invertScrollY);
	RegisterFloat("game_camerasensitivity", &s.cameraSensitivity, 1.0f, NGlobal::STORE_USER, &SetFloatAndApply);
	RegisterFloat("game_scrollsensitivity", &s.scrollSensitivity, 1.0f, NGlobal::STORE_USER, &SetFloatAndApply);
	// Kept for the configuration files that set it; nothing reads it.
	RegisterFloat("game_camera_accelerate_time", &s.accelerateTime, 250.0f, NGlobal::STORE_NONE, &NGlobal::CopyDword);
	RegisterBool("game_invertturnx_mouse", &s.invertTurnXMouse);
	RegisterBool("game_invertturny_mouse", &s.invertTurnYMouse);
	RegisterBool("game_invertscrollx_mouse", &s.invertScrollXMouse);
	RegisterBool("game_invertscrolly_mouse", &s.invertScrollYMouse);
	RegisterFloat("game_camerasensitivity_mouse", &s.cameraSensitivityMouse, 1.0f, NGlobal::STORE_USER, &SetFloatAndApply);
	RegisterFloat("game_scrollsensitivity_mouse", &s.scrollSensitivityMouse, 1.0f, NGlobal::STORE_USER, &SetFloatAndApply);
	// The editor speeds have no row in the scale table; cameras read them from the struct during
	// Update.
	RegisterFloat("editor_camera_move_speed", &s.editorMoveSpeed, 2.0f, NGlobal::STORE_USER, &SetFloatAndApply);
	RegisterFloat("editor_camera_roate_speed", &s.editorRotateSpeed, 2.0f, NGlobal::STORE_USER, &SetFloatAndApply);
}
} // namespace NCamera
