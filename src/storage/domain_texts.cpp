#include "storage/domain.h"

namespace orvanta {

const std::vector<std::string> UserTypeNames = {"教师", "学生", "管理员"};
const std::vector<std::string> DayNames = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
const std::vector<std::string> ControlTypeNames = {"文本框", "下拉框", "星级评分条"};

}  // namespace orvanta
