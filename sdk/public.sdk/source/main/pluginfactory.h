//------------------------------------------------------------------------
// CPluginFactory: the class factory a VST 3 module hands out from
// GetPluginFactory. Written for this project on the SDK's factory interfaces.
//------------------------------------------------------------------------
#pragma once

#include "pluginterfaces/base/ipluginbase.h"
#include <vector>

namespace Steinberg
{

class CPluginFactory : public IPluginFactory3
{
public:
	using CreateFunction = FUnknown* (*)(void* context);

	explicit CPluginFactory (const PFactoryInfo& info);
	virtual ~CPluginFactory ();

	/** Registers a class; its 8-bit texts are also offered as Unicode class info. */
	bool registerClass (const PClassInfo* info, CreateFunction createFunc, void* context = nullptr);
	bool registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context = nullptr);
	bool registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context = nullptr);
	bool isClassRegistered (const FUID& cid) const;
	void removeAllClasses ();

	//---FUnknown---------------------------------------------------------
	tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) SMTG_OVERRIDE;
	uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
	uint32 PLUGIN_API release () SMTG_OVERRIDE;

	//---IPluginFactory---------------------------------------------------
	tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
	int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
	tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
	tresult PLUGIN_API createInstance (FIDString cid, FIDString _iid, void** obj) SMTG_OVERRIDE;

	//---IPluginFactory2--------------------------------------------------
	tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

	//---IPluginFactory3--------------------------------------------------
	tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
	tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

private:
	struct Entry
	{
		PClassInfo2 info8;
		PClassInfoW info16;
		CreateFunction create{nullptr};
		void* context{nullptr};
	};
	bool addEntry (const PClassInfo2& info8, const PClassInfoW& info16, CreateFunction createFunc,
	               void* context);

	int32 refCount{1};
	PFactoryInfo factoryInfo;
	std::vector<Entry> entries;
	FUnknown* hostContext{nullptr};
};

/** The module's one factory, or null; the factory clears it when it destroys itself. */
extern CPluginFactory* gPluginFactory;

} // namespace Steinberg
