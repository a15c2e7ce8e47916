// The status machine: one step per application tick, chosen by the status and its sub-step.
#include <iostream>
#include <string>

#include "SortieClerk.h"

namespace sortiewatch {
namespace {

const int kTaskFileFaultBase = 10;  // task-file error n is fault number 10 + n
// The sub-step left behind when a fault has been handled. It is no step of any status, so the
// status that follows takes its own first step, and a fault taken in the next tick (which keeps
// the sub-step) is dispatched afresh instead of meeting a posting or a clear step meant for
// the fault before it.
const int kFaultHandled = 34;
const char* const kConfigMaxDepth = "2";

}  // namespace
}  // namespace sortiewatch

void SortieClerk::stepFault() {
  switch (st) {
    case 30:  // dispatch
      if (faultNumber >= 1 && faultNumber <= 9) {
        st = 31;
      } else if (faultNumber >= 11 && faultNumber <= 19) {
        st = 32;
      } else if (faultNumber == kFaultRecordNumber) {
        st = 33;
      } else {
        st = 38;
      }
      break;
    case 31:  // helm fault
    case 32:  // task-file error
      postFaultNumber(faultNumber);
      unpostedFaultCode = 0;
      changeState(UNRUN);
      st = sortiewatch::kFaultHandled;
      break;
    case 33:  // fault record
      changeState(UNRUN);
      st = sortiewatch::kFaultHandled;
      break;
    case 38:  // any other helm fault: posted at every tick
      postFaultNumber(kOtherHelmFault);
      break;
    case 39:  // the operator clears the fault
      postUnpostedFaultCode();
      FaultFlagClear();
      faultNumber = 0;
      // Fault handling records a code only when it changes: after 0, the same fault again is
      // a change.
      postFaultNumber(0);
      changeState(UNRUN);
      st = sortiewatch::kFaultHandled;
      break;
    default:
      st = 30;
      break;
  }
}

void SortieClerk::stepUnrun() {
  stepAtRest(20);
}

void SortieClerk::stepManual() {
  stepAtRest(50);
}

void SortieClerk::stepAtRest(int resetSubStep) {
  const int restSubStep = resetSubStep + 1;
  if (st == resetSubStep) {
    resetStep();
    st = restSubStep;
  } else if (st != restSubStep) {
    st = resetSubStep;
  }
}

void SortieClerk::stepRun() {
  switch (st) {
    case 10:  // waiting for the start
      if (start) st = 11;
      break;
    case 11: {  // read the task
      faultMsg.clear();
      readTask = readTaskFile(taskName);
      if (readTask == 0) {
        st = 0;
        break;
      }
      changeState(FAULT);
      faultNumber = sortiewatch::kTaskFileFaultBase + readTask;
      takeFaultCode(faultNumber);
      faultMsg = "TaskFileError : " + std::to_string(readTask);
      st = 30;
      break;
    }
    case 0:  // the first node (or run of track vertices), then the helm runs
      current_node = getNode(nodeList);
      if (!current_node.empty()) sendNode(current_node, nodeList);
      taskStart();
      current_node_complete = false;
      current_pol_complete = false;
      st = current_node.empty() ? 9 : 1;
      break;
    case 1:  // waiting for the helm to report the node done
      if (current_node_complete || current_pol_complete) {
        std::cout << "Current WayPoint Node complete!" << std::endl;
        st = current_node.empty() ? 9 : 2;
      }
      break;
    case 2:  // take the next node
      current_node = getNode(nodeList);
      st = current_node.empty() ? 1 : 3;
      break;
    case 3:  // send it
      sendNode(current_node, nodeList);
      current_node_complete = false;
      current_pol_complete = false;
      st = 1;
      break;
    case 9:
      taskFinish();
      start = false;
      st = 10;
      break;
    default:
      st = 10;
      break;
  }
}

void SortieClerk::stepConfig() {
  if (st == 40) {
    readSafetyRules(kRulesSource);
    setSafetyRules(maxTime, maxDepth, minAltitude, safePolygon);
    setMaxDepth(sortiewatch::kConfigMaxDepth);
    st = 49;
  } else if (st == 49) {
    changeState(UNRUN);
  } else {
    st = 49;
  }
}
