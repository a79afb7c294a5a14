/*
 * Builds the starting text format and saves formats with their font requests; the number passed
 * with a field identifies it in the saved data and must stay with it.
 */
#include "ui/ml_format.h"

namespace NUI
{
int SMLFontRequest::Serialize(IBinSaver &saver)
{
	saver.Add(2, &nSize);
	saver.Add(3, &szFace);
	return 0;
}

SMLFormat SMLFormat::LayoutStart()
{
	SMLFormat format;
	format.nFlow = ML_FLOW_LEFT;
	format.font.nSize = 16 | ML_SIZE_VIRTUAL;
	return format;
}

int SMLFormat::Serialize(IBinSaver &saver)
{
	saver.Add(1, &nFlow);
	saver.Add(2, &nVertical);
	saver.Add(3, &font);
	saver.Add(4, &nColour);
	saver.Add(5, &nOutlineSize);
	saver.Add(6, &nOutlineColour);
	saver.Add(7, &bForce);
	saver.Add(8, &nMinSize);
	return 0;
}
} // namespace NUI
