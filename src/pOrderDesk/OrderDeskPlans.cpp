// The sample plans in this program's own, older record form: "client stamp", "board stamp" and
// "repeate" keys, points of longitude, latitude, depth and speed only.
#include "OrderDesk.h"
#include "SamplePlans.h"

namespace orderdesk {
namespace {

using sampleplans::Sample;

std::string planRecordText(Sample sample, const char* name, const std::string& source,
                           double stamp) {
  sampleplans::RecordExtras extras;
  extras.clientStamp = stamp;
  return sampleplans::planRecordText(sampleplans::KeySet::TaskWindow,
                                     sampleplans::behaviour(sample, name, source, -1, true),
                                     extras);
}

}  // namespace
}  // namespace orderdesk

std::string OrderDesk::SetPlan1(const std::string& sourceName, double stamp) {
  return orderdesk::planRecordText(sampleplans::Sample::EastSurvey, "east_waypt_survey", sourceName,
                                   stamp);
}

std::string OrderDesk::SetPlan2(const std::string& sourceName, double stamp) {
  return orderdesk::planRecordText(sampleplans::Sample::WestSurvey, "west_waypt_survey", sourceName,
                                   stamp);
}

std::string OrderDesk::ModifyPlan1(const std::string& sourceName, double stamp) {
  return orderdesk::planRecordText(sampleplans::Sample::ModifiedEastSurvey, "east_waypt_survey",
                                   sourceName, stamp);
}
