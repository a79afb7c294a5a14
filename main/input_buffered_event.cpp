/*
 * Turns one device datum into an event record and updates its control.
 */
#include "main/input_buffered_event.h"

namespace NInput
{
void FillBufferedEvent(SBufferedEvent *record, const NPlatform::SInputObjectDatum &datum, SControlState *control)
{
	record->sequence = datum.sequence;
	record->controlId = static_cast<uint32_t>(control->id);
	record->parameter = static_cast<uint32_t>(control->subAxis);
	record->kind = control->kind;
	// Must run before lastValue is overwritten; from 100 to 97 gives -3.
	record->valueChange = static_cast<int32_t>(datum.data - control->lastValue);
	record->time = datum.timeStamp;
	control->lastValue = datum.data;
}
} // namespace NInput
