// The IMC 5.4.30 messages this suite speaks, each with every field of the protocol in wire
// order. A message is its field list, its class line and its enumerations (MessageOf.h explains
// the form); to add one, write those and name it in IMC_MESSAGE_LIST at the end.
#pragma once

#include <string>

#include "dune/IMC/MessageOf.h"

namespace DUNE {
namespace IMC {

// System Type (SystemType).
enum SystemType {
  // These numbers are what travels on the wire, so each name must keep its number; the plain enum
  // puts the names directly into IMC::.
  SYSTEMTYPE_CCU = 0,
  SYSTEMTYPE_HUMANSENSOR = 1,
  SYSTEMTYPE_UUV = 2,
  SYSTEMTYPE_USV = 3,
  SYSTEMTYPE_UAV = 4,
  SYSTEMTYPE_UGV = 5,
  SYSTEMTYPE_STATICSENSOR = 6,
  SYSTEMTYPE_MOBILESENSOR = 7,
  SYSTEMTYPE_WSN = 8
};

// Control Loops Mask (CLoopsMask).
enum CLoopsMask : uint32_t {
  // Zero means no loop; every named loop is a single bit, so masks combine with OR: CL_DEPTH |
  // CL_YAW is 0x48.
  CL_NONE = 0x00000000u,
  CL_PATH = 0x00000001u,
  CL_TELEOPERATION = 0x00000002u,
  CL_ALTITUDE = 0x00000004u,
  CL_DEPTH = 0x00000008u,
  CL_ROLL = 0x00000010u,
  CL_PITCH = 0x00000020u,
  CL_YAW = 0x00000040u,
  CL_SPEED = 0x00000080u,
  CL_YAW_RATE = 0x00000100u,
  CL_VERTICAL_RATE = 0x00000200u,
  CL_TORQUE = 0x00000400u,
  CL_FORCE = 0x00000800u,
  CL_VELOCITY = 0x00001000u,
  CL_THROTTLE = 0x00002000u,
  // The two flags sit in the top two bits, so the bits from 0x4000 to 0x20000000 have no name.
  CL_EXTERNAL = 0x40000000u,
  CL_NO_OVERRIDE = 0x80000000u,
  // All 32 bits set, including the bits that have no name; the underlying uint32_t matches
  // VehicleState's control_loops field.
  CL_ALL = 0xFFFFFFFFu
};

// One field list per message, in wire order.
// clang-format off

// Message List (20).
#define IMC_MSGLIST_FIELDS(F) F(MessageList<Message>, msgs)
// Its one field is a list that may hold any message type; decoding refuses lists nested deeper
// than c_max_nesting.
class MsgList : public MessageOf<MsgList> {
  IMC_MESSAGE(MsgList, 20, IMC_MSGLIST_FIELDS)
};

// Log Book Entry (103).
#define IMC_LOGBOOKENTRY_FIELDS(F)                                               \
  F(uint8_t, type) F(fp64_t, htime) F(std::string, context) F(std::string, text)
class LogBookEntry : public MessageOf<LogBookEntry> {
  IMC_MESSAGE(LogBookEntry, 103, IMC_LOGBOOKENTRY_FIELDS)
  enum TypeEnum {
    // Values of the uint8_t type field of LogBookEntry.
    LBET_INFO = 0,
    LBET_WARNING = 1,
    LBET_ERROR = 2,
    LBET_CRITICAL = 3,
    LBET_DEBUG = 4
  };
};

// Log Book Control (104).
#define IMC_LOGBOOKCONTROL_FIELDS(F)                                     \
  F(uint8_t, command) F(fp64_t, htime) F(MessageList<LogBookEntry>, msg)
// The msg list is typed, so a nested message of any other type fails decoding as Malformed.
class LogBookControl : public MessageOf<LogBookControl> {
  IMC_MESSAGE(LogBookControl, 104, IMC_LOGBOOKCONTROL_FIELDS)
  enum CommandEnum { LBC_GET = 0, LBC_CLEAR = 1, LBC_GET_ERR = 2, LBC_REPLY = 3 };
};

// Heartbeat (150): no fields.
#define IMC_HEARTBEAT_FIELDS(F)
// The field list is empty, so the payload is zero bytes and the identifier alone carries the
// message.
class Heartbeat : public MessageOf<Heartbeat> {
  IMC_MESSAGE(Heartbeat, 150, IMC_HEARTBEAT_FIELDS)
};

// Announce (151).
#define IMC_ANNOUNCE_FIELDS(F)                                                    \
  F(std::string, sys_name) F(uint8_t, sys_type) F(uint16_t, owner) F(fp64_t, lat) \
  F(fp64_t, lon) F(fp32_t, height) F(std::string, services)
// Fixed-size fields sit between two texts, so the offsets of lat and the fields after it depend on
// the length of sys_name.
class Announce : public MessageOf<Announce> {
  IMC_MESSAGE(Announce, 151, IMC_ANNOUNCE_FIELDS)
};

// Remote Actions (305).
#define IMC_REMOTEACTIONS_FIELDS(F) F(std::string, actions)
// Its single text is written with a u16 length, so at most 65535 bytes fit.
class RemoteActions : public MessageOf<RemoteActions> {
  IMC_MESSAGE(RemoteActions, 305, IMC_REMOTEACTIONS_FIELDS)
};

// Estimated State (350).
#define IMC_ESTIMATEDSTATE_FIELDS(F)                                                     \
  F(fp64_t, lat) F(fp64_t, lon) F(fp32_t, height) F(fp32_t, x) F(fp32_t, y) F(fp32_t, z) \
  F(fp32_t, phi) F(fp32_t, theta) F(fp32_t, psi) F(fp32_t, u) F(fp32_t, v) F(fp32_t, w)  \
  F(fp32_t, vx) F(fp32_t, vy) F(fp32_t, vz) F(fp32_t, p) F(fp32_t, q) F(fp32_t, r)       \
  F(fp32_t, depth) F(fp32_t, alt)
// Every field is a fixed-size number: 2 fp64 plus 18 fp32 give a payload of 2 × 8 + 18 × 4 = 88
// bytes.
class EstimatedState : public MessageOf<EstimatedState> {
  IMC_MESSAGE(EstimatedState, 350, IMC_ESTIMATEDSTATE_FIELDS)
};

// Vehicle State (500).
#define IMC_VEHICLESTATE_FIELDS(F)                                               \
  F(uint8_t, op_mode) F(uint8_t, error_count) F(std::string, error_ents)         \
  F(uint16_t, maneuver_type) F(fp64_t, maneuver_stime) F(uint16_t, maneuver_eta) \
  F(uint32_t, control_loops) F(uint8_t, flags) F(std::string, last_error)        \
  F(fp64_t, last_error_time)
// op_mode holds an OperationModeEnum value, flags the FlagsBits and control_loops a CLoopsMask.
class VehicleState : public MessageOf<VehicleState> {
  IMC_MESSAGE(VehicleState, 500, IMC_VEHICLESTATE_FIELDS)
  enum OperationModeEnum {
    VS_SERVICE = 0,
    VS_CALIBRATION = 1,
    VS_ERROR = 2,
    VS_MANEUVER = 3,
    VS_EXTERNAL = 4,
    VS_BOOT = 5
  };
  // The only named bit of the uint8_t flags field; test it with &, since the other bits may be set
  // too.
  enum FlagsBits { VFLG_MANEUVER_DONE = 0x01 };
};

// Vehicle Command (501).
#define IMC_VEHICLECOMMAND_FIELDS(F)                                               \
  F(uint8_t, type) F(uint16_t, request_id) F(uint8_t, command)                     \
  F(InlineMessage<Message>, maneuver) F(uint16_t, calib_time) F(std::string, info)
// maneuver may hold any message type, or none; an absent one is written as the identifier
// c_null_id.
class VehicleCommand : public MessageOf<VehicleCommand> {
  IMC_MESSAGE(VehicleCommand, 501, IMC_VEHICLECOMMAND_FIELDS)
  enum TypeEnum { VC_REQUEST = 0, VC_SUCCESS = 1, VC_IN_PROGRESS = 2, VC_FAILURE = 3 };
  enum CommandEnum {
    // Values of the command field; type holds the TypeEnum values above.
    VC_EXEC_MANEUVER = 0,
    VC_STOP_MANEUVER = 1,
    VC_START_CALIBRATION = 2,
    VC_STOP_CALIBRATION = 3
  };
};

// Plan DB (556).
#define IMC_PLANDB_FIELDS(F)                                                      \
  F(uint8_t, type) F(uint8_t, op) F(uint16_t, request_id) F(std::string, plan_id) \
  F(InlineMessage<Message>, arg) F(std::string, info)
// arg, like VehicleCommand's maneuver, is an inline message of any type or none.
class PlanDB : public MessageOf<PlanDB> {
  IMC_MESSAGE(PlanDB, 556, IMC_PLANDB_FIELDS)
  enum TypeEnum { DBT_REQUEST = 0, DBT_SUCCESS = 1, DBT_FAILURE = 2, DBT_IN_PROGRESS = 3 };
  // Values of op; type separates a request from its replies by the TypeEnum values.
  enum OperationEnum {
    DBOP_SET = 0,
    DBOP_DEL = 1,
    DBOP_GET = 2,
    DBOP_GET_INFO = 3,
    DBOP_CLEAR = 4,
    DBOP_GET_STATE = 5,
    DBOP_GET_DSTATE = 6,
    DBOP_BOOT = 7
  };
};

// Plan DB Information (558); before Plan DB State, which lists it.
#define IMC_PLANDBINFORMATION_FIELDS(F)                                 \
  F(std::string, plan_id) F(uint16_t, plan_size) F(fp64_t, change_time) \
  F(uint16_t, change_sid) F(std::string, change_sname) F(RawData, md5)
// md5 is raw data written as a u16 length followed by the bytes, so its length is not fixed on the
// wire.
class PlanDBInformation : public MessageOf<PlanDBInformation> {
  IMC_MESSAGE(PlanDBInformation, 558, IMC_PLANDBINFORMATION_FIELDS)
};

// Plan DB State (557).
#define IMC_PLANDBSTATE_FIELDS(F)                                       \
  F(uint16_t, plan_count) F(uint32_t, plan_size) F(fp64_t, change_time) \
  F(uint16_t, change_sid) F(std::string, change_sname) F(RawData, md5)  \
  F(MessageList<PlanDBInformation>, plans_info)
// plan_size is a uint32_t here but a uint16_t in PlanDBInformation; the two must not be copied
// into each other unchecked.
class PlanDBState : public MessageOf<PlanDBState> {
  IMC_MESSAGE(PlanDBState, 557, IMC_PLANDBSTATE_FIELDS)
};

// Plan Control (559).
#define IMC_PLANCONTROL_FIELDS(F)                                                 \
  F(uint8_t, type) F(uint8_t, op) F(uint16_t, request_id) F(std::string, plan_id) \
  F(uint16_t, flags) F(InlineMessage<Message>, arg) F(std::string, info)
// flags is a uint16_t holding FlagsBits: FLG_CALIBRATE | FLG_IGNORE_ERRORS gives 3.
class PlanControl : public MessageOf<PlanControl> {
  IMC_MESSAGE(PlanControl, 559, IMC_PLANCONTROL_FIELDS)
  enum TypeEnum { PC_REQUEST = 0, PC_SUCCESS = 1, PC_FAILURE = 2, PC_IN_PROGRESS = 3 };
  enum OperationEnum { PC_START = 0, PC_STOP = 1, PC_LOAD = 2, PC_GET = 3 };
  enum FlagsBits { FLG_CALIBRATE = 0x0001, FLG_IGNORE_ERRORS = 0x0002 };
};

// Plan Control State (560).
#define IMC_PLANCONTROLSTATE_FIELDS(F)                                                      \
  F(uint8_t, state) F(std::string, plan_id) F(int32_t, plan_eta) F(fp32_t, plan_progress)   \
  F(std::string, man_id) F(uint16_t, man_type) F(int32_t, man_eta) F(uint8_t, last_outcome)
// state holds StateEnum, last_outcome holds LastPlanOutcomeEnum, and the two eta fields are signed
// int32_t.
class PlanControlState : public MessageOf<PlanControlState> {
  IMC_MESSAGE(PlanControlState, 560, IMC_PLANCONTROLSTATE_FIELDS)
  enum StateEnum { PCS_BLOCKED = 0, PCS_READY = 1, PCS_INITIALIZING = 2, PCS_EXECUTING = 3 };
  enum LastPlanOutcomeEnum { LPO_NONE = 0, LPO_SUCCESS = 1, LPO_FAILURE = 2 };
};

// EntityParameter (801).
#define IMC_ENTITYPARAMETER_FIELDS(F) F(std::string, name) F(std::string, value)
// Two texts, each with its own u16 length, so the offset of value depends on the length of name.
class EntityParameter : public MessageOf<EntityParameter> {
  IMC_MESSAGE(EntityParameter, 801, IMC_ENTITYPARAMETER_FIELDS)
};

// EntityParameters (802).
#define IMC_ENTITYPARAMETERS_FIELDS(F) F(std::string, name) F(MessageList<EntityParameter>, params)
// Same field list as SetEntityParameters; only the identifier (802 against 804) tells the two
// apart on the wire.
class EntityParameters : public MessageOf<EntityParameters> {
  IMC_MESSAGE(EntityParameters, 802, IMC_ENTITYPARAMETERS_FIELDS)
};

// SetEntityParameters (804).
#define IMC_SETENTITYPARAMETERS_FIELDS(F)                      \
  F(std::string, name) F(MessageList<EntityParameter>, params)
// Decoded only as itself: its identifier decides the class, never its fields.
class SetEntityParameters : public MessageOf<SetEntityParameters> {
  IMC_MESSAGE(SetEntityParameters, 804, IMC_SETENTITYPARAMETERS_FIELDS)
};

// clang-format on

}  // namespace IMC
}  // namespace DUNE

// Every message class above, for the factory: X(Class) each.
// clang-format off
#define IMC_MESSAGE_LIST(X)                                                                   \
  X(MsgList) X(LogBookEntry) X(LogBookControl) X(Heartbeat) X(Announce) X(RemoteActions)      \
  X(EstimatedState) X(VehicleState) X(VehicleCommand) X(PlanDB) X(PlanDBState)                \
  X(PlanDBInformation) X(PlanControl) X(PlanControlState) X(EntityParameter)                  \
  X(EntityParameters) X(SetEntityParameters)
// clang-format on
