#pragma once
// The XML serializer: chunks are named elements of an XML document under the
// root element "Base". A reading saver parses the whole stream when it is
// created; a writing saver builds the document in memory and prints it to its
// stream when it is destroyed or reset, so its owner releases it before the
// stream is closed or read.
//
// Integers in data files may be written as symbolic names, which registered
// alias tables translate.
#include <cstdint>

#include "fileio/data_stream_interface.h"
#include "fileio/xml_document.h"
#include "misc/nstl/hash_map.h"
#include "misc/nstl/list.h"
#include "misc/nstl/string.h"
#include "misc/object_base.h"

class IXmlSaver : public CObjectBase
{
public:
	// Enters a child element: by name when index < 1 (no name: stays in the
	// current element), else the index-th child of any name. Writing names a
	// numbered chunk "Item". Every successful start needs one FinishChunk.
	virtual bool StartChunk(const char *name, int index) = 0;
	virtual void FinishChunk() = 0;
	// Children of the current element.
	virtual int CountChunks() = 0;
	// The last argument is not used.
	virtual bool DataFloat(const char *name, float *value, int unused = 0) = 0;
	virtual bool DataInt(const char *name, int32_t *value, int unused = 0) = 0;
	// size raw bytes as hexadecimal text in a child element.
	virtual bool DataChunk(const char *name, void *data, int size, int index) = 0;
	// The current element's text, as UTF-8 or unchanged.
	virtual bool WString(nstl::wstring *text) = 0;
	virtual bool String(nstl::string *text) = 0;
	virtual bool IsReading() = 0;
};

enum EXmlSaverMode
{
	XML_SAVER_READ = 1,
	XML_SAVER_WRITE = 2,
};

class CXMLChunkSaver : public IXmlSaver
{
	OBJECT_NOCOPY_METHODS(CXMLChunkSaver);

public:
	// An empty saver: nothing to read, nothing to write.
	CXMLChunkSaver() = default;
	// A writing saver; a null stream discards the output.
	explicit CXMLChunkSaver(IDataStream *stream, bool aliases);
	// A reading saver over text of length bytes.
	CXMLChunkSaver(const char *text, int length, bool aliases);
	~CXMLChunkSaver() override;

	bool StartChunk(const char *name, int index) override;
	void FinishChunk() override;
	int CountChunks() override;
	bool DataFloat(const char *name, float *value, int unused = 0) override;
	bool DataInt(const char *name, int32_t *value, int unused = 0) override;
	bool DataChunk(const char *name, void *data, int size, int index) override;
	bool WString(nstl::wstring *text) override;
	bool String(nstl::string *text) override;
	bool IsReading() override { return reading; }

	// Why the text read did not parse completely; empty when it did.
	const nstl::string &GetParseError() const { return document.GetParseError(); }

private:
	NLXML::CXMLDocument document;
	CPtr<IDataStream> stream; // writing only
	NLXML::CXMLElement *current = nullptr;
	nstl::list<NLXML::CXMLElement *> stack;
	bool reading = false;
	bool aliases = false;

	void Enter(NLXML::CXMLElement *element);
	// Reading: the text of the current element's child of that name, when a
	// child element carries it.
	bool ReadChildText(const char *name, nstl::string *text);
	// Writing: a child element of that name holding text.
	bool WriteChildText(const char *name, const char *text);
	// Reading a number from the fallbacks of DataInt and DataFloat: the data
	// attribute of a child "item", or an attribute of that name.
	const char *FindFallbackText(const char *name);
};

// Mode XML_SAVER_READ needs a stream with data, XML_SAVER_WRITE a stream;
// other modes make a writing saver that needs none. Null otherwise.
CXMLChunkSaver *CreateXmlSaver(IDataStream *stream, int mode, bool aliases);

////////////////////////////////////////////////////////////////////////////////
// Alias tables

class IXmlAliasHelper : public CObjectBase
{
public:
	virtual void Register() = 0;
	virtual void Unregister() = 0;
};

struct SXmlAlias
{
	const char *text; // null ends a table
	int32_t value;
};

class CXmlAliasHelper : public IXmlAliasHelper
{
	OBJECT_NOCOPY_METHODS(CXmlAliasHelper);

public:
	CXmlAliasHelper() : aliases(10) {}
	// Leaves the list of registered tables first.
	~CXmlAliasHelper() override;

	// Appends the table to the registered ones unless it is already there.
	void Register() override;
	// Removes every occurrence of the table from the registered ones.
	void Unregister() override;

	// A later alias with the same text replaces the earlier value.
	void Add(const char *text, int32_t value) { aliases[nstl::string(text)] = value; }
	bool Find(const char *text, int32_t *value) const;
	bool IsRegistered() const { return registered; }

private:
	bool registered = false;
	nstl::hash_map<nstl::string, int32_t> aliases;
};

// A table filled from pairs ended by a null text; not registered yet.
CXmlAliasHelper *CreateXmlAliasHelper(const SXmlAlias *table);
// The first registered table, in registration order, that knows the text.
bool FindXmlAlias(const char *text, int32_t *value);
