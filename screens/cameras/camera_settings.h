#pragma once
// The player's camera settings: console variables kept in the profile
// (inversions of each motion for keys and mouse, sensitivities, the editor
// cameras' speeds) and the names of the input commands the cameras read.
namespace NCamera
{
struct SCameraSettings
{
	bool invertTurnX = false;
	bool invertTurnY = false;
	bool invertScrollX = false;
	bool invertScrollY = false;
	float cameraSensitivity = 1.0f;
	float scrollSensitivity = 1.0f;
	float accelerateTime = 250.0f;
	bool invertTurnXMouse = false;
	bool invertTurnYMouse = false;
	bool invertScrollXMouse = false;
	bool invertScrollYMouse = false;
	float cameraSensitivityMouse = 1.0f;
	float scrollSensitivityMouse = 1.0f;
	float editorMoveSpeed = 2.0f;
	float editorRotateSpeed = 2.0f;
};

// The values the variables are bound to.
SCameraSettings &GetCameraSettings();
// Registers the variables once (later calls do nothing).
void RegisterCameraSettings();
// Each motion command's multiplier from its sensitivity variable.
void ApplyCameraSensitivity();
} // namespace NCamera
