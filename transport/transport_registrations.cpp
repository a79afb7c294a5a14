// The transport's classes that saved games, replays and network messages
// store by class id. Programs that load them link this unit:
//
//     LINK_REGISTRATION_UNIT(TransportClasses)
#include "misc/class_registry.h"
#include "transport/command_factory.h"
#include "transport/crc_test_cmd.h"
#include "transport/mp_start.h"
#include "transport/refused_cmd.h"
#include "transport/replay_transceiver.h"
#include "transport/single_player_transceiver.h"

DEFINE_REGISTRATION_UNIT(TransportClasses)

REGISTER_CLASS(NWorld::CSinglePlayerTransceiver::CLASS_ID, NWorld::CSinglePlayerTransceiver)
REGISTER_CLASS(NWorld::CReplayTransceiver::CLASS_ID, NWorld::CReplayTransceiver)
REGISTER_CLASS(NWorld::CAICmds::CLASS_ID, NWorld::CAICmds)
REGISTER_CLASS(CDefaultAICmdsAutoMagic::CLASS_ID, CDefaultAICmdsAutoMagic)
REGISTER_CLASS(NUI::CMPStart::CLASS_ID, NUI::CMPStart)
REGISTER_CLASS(NWorld::CCrcTestCmd::CLASS_ID, NWorld::CCrcTestCmd)
REGISTER_CLASS(NWorld::CRefusedCmd::CLASS_ID, NWorld::CRefusedCmd)
