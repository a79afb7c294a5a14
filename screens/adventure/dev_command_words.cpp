/*
 * Checks console words digit by digit and reports refusals on the console. ReadCountWords passes
 * each word to ReadWholeNumber and adds its own test for negatives, stopping at the first word
 * refused.
 */
#include "screens/adventure/dev_command_words.h"

#include <limits>

#include "console/console_registry.h"
#include "console/console_stream.h"

namespace NUI
{
bool ReadWholeNumber(const nstl::wstring &word, int32_t *value)
{
	const nstl::wstring text = NGlobal::Unquote(word);
	size_t at = 0;
	bool negative = false;
	if (at < text.size() && (text[at] == u'-' || text[at] == u'+'))
	{
		negative = text[at] == u'-';
		++at;
	}
	// An empty word or a bare sign has no digits and is refused.
	if (at == text.size())
		return false;
	// Accumulated as a negative number, which reaches the smallest int32.
	int64_t number = 0;
	for (; at < text.size(); ++at)
	{
		const char16_t c = text[at];
		if (c < u'0' || c > u'9')
			return false;
		number = number * 10 - (c - u'0');
		// Tested after every digit, so a long word is refused well before the 64-bit number could
		// overflow.
		if (number < int64_t(std::numeric_limits<int32_t>::min()))
			return false;
	}
	if (!negative)
	{
		number = -number;
		// 2147483648 passes the first test as -2147483648, but without a minus it is one too many
		// for int32 and is refused here.
		if (number > int64_t(std::numeric_limits<int32_t>::max()))
			return false;
	}
	*value = static_cast<int32_t>(number);
	return true;
}

bool ReadCountWords(const char *command, const nstl::vector<nstl::wstring> &args, nstl::vector<int32_t> *values)
{
	// On failure the list still holds the numbers read before the bad word.
	values->clear();
	for (const nstl::wstring &word : args)
	{
		int32_t number = 0;
		if (!ReadWholeNumber(word, &number))
		{
			GetConsoleOut() << EConsoleColor::Red << command << ": \"" << word << "\" is not a whole number"
							<< CConsoleStream::EndLine;
			return false;
		}
		if (number < 0)
		{
			GetConsoleOut() << EConsoleColor::Red << command << ": " << number << " is below 0"
							<< CConsoleStream::EndLine;
			return false;
		}
		values->push_back(number);
	}
	return true;
}

void PrintUsage(const char *command, const char *argumentList, const char *description)
{
	GetConsoleOut() << EConsoleColor::Green << "usage: " << command << argumentList << CConsoleStream::EndLine;
	GetConsoleOut() << EConsoleColor::Green << description << CConsoleStream::EndLine;
}
} // namespace NUI
