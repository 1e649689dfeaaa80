/*
 * Display names for user types and score control types, indexed by type number.
 */
#include "storage/domain.h"

namespace orvanta {

const std::vector<std::string> UserTypeNames = {"教师", "学生", "管理员"};
const std::vector<std::string> ControlTypeNames = {"文本框", "下拉框", "星级评分条"};

}  // namespace orvanta
