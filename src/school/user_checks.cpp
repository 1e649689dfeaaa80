/*
 * Verdicts for the user editor: each check returns a message for the first rule a row breaks, or
 * none when it passes. CheckUserPost and CheckUserDelete count stored User, Class and Mark rows
 * through CountOrZero, and both call IsLastAdministrator, so the stored table, not the edited row,
 * decides who the last administrator is. The two-entry password check leaves the length rules to
 * the single-entry CheckNewPassword and only chooses the message.
 */
#include "school/user_checks.h"

#include <string>

#include "base/user_text.h"
#include "school/check_queries.h"
#include "school/user_accounts.h"

namespace orvanta {

namespace {

// Administrator as a 64-bit value, so it compares directly with row.Integer results and binds as a
// SQL integer.
constexpr long long kAdministrator = static_cast<int>(TUserType::Administrator);

bool IsLastAdministrator(TDBOrvanta& db, long long userId) {
    if (userId < 1) return false;  // never stored
    // The count is 1 only when this row is stored as an administrator and no other row is; a
    // second administrator, or this row stored as another type, gives 0.
    return CountOrZero(db,
                       "select count(*) from User where UserID=?1 and UserType=?2 and not exists "
                       "(select 1 from User where UserType=?2 and UserID<>?1)",
                       {SqlInt(userId), SqlInt(kAdministrator)}) > 0;
}

bool IsStoredName(TDBOrvanta& db, long long userId, const std::string& userName) {
    if (userId < 1) return false;
    return CountOrZero(db, "select count(*) from User where UserID=?1 and Username=?2",
                       {SqlInt(userId), TSqlParam(userName)}) > 0;
}

}  // namespace

TRowVerdict CheckUserPost(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("UserID");
    const std::string userName = row.Text("Username");
    if (userName.empty()) return "用户名不能为空。";
    // A row keeping its stored name skips the name rules; a new row (key below 1) never skips
    // them.
    if (!IsStoredName(db, key, userName)) {
        if (!IsUserNameText(userName))
            return "用户名须为" + std::to_string(kMinUserNameLength) + "到" +
                   std::to_string(kMaxUserNameLength) + "个字符，只能使用英文字母、数字、汉字和“.”“_”“-”。";
        if (IsReservedUserName(userName)) return "该用户名为系统保留名称，不能使用。";
    }
    if (CountOrZero(db, "select count(*) from User where Username=?1 and UserID<>?2",
                    {TSqlParam(userName), SqlInt(key)}) > 0)
        return "用户名已经存在。";
    if (row.IsEmpty("Name")) return "姓名不能为空。";
    const long long type = row.Integer("UserType");
    if (row.IsEmpty("UserType") || type < static_cast<int>(TUserType::Teacher) ||
        type > static_cast<int>(TUserType::Administrator))
        return "请选择用户类型。";
    // Goes by the stored types, so demoting the only stored administrator is refused whatever else
    // the posted row changes.
    if (type != kAdministrator && IsLastAdministrator(db, key)) return "至少要保留一个管理员。";
    return std::nullopt;
}

TRowVerdict CheckUserDelete(TDBOrvanta& db, const TEditedRow& row) {
    const long long key = row.Integer("UserID");
    if (key < 1) return std::nullopt;  // never stored: nothing can refer to it
    if (IsLastAdministrator(db, key)) return "至少要保留一个管理员。";
    if (CountOrZero(db, "select count(*) from Class where MasterID=?1 or MonitorID=?1", {SqlInt(key)}) > 0)
        return "该用户与班级数据存在关联。";
    if (CountOrZero(db, "select count(*) from Mark where MarkerID=?1", {SqlInt(key)}) > 0)
        return "该用户与评分数据存在关联。";
    return std::nullopt;
}

TRowVerdict CheckNewPassword(std::string_view first, std::string_view second) {
    if (first.empty()) return "密码不能为空。";
    try {
        CheckNewPassword(first);
    } catch (const EUnacceptablePassword&) {
        // The byte count tells which rule failed: too many bytes here, otherwise too few
        // characters.
        if (first.size() > kMaxPasswordBytes)
            return "密码不能超过" + std::to_string(kMaxPasswordBytes) + "个字节。";
        return "密码至少要有" + std::to_string(kMinPasswordLength) + "个字符。";
    }
    if (first != second) return "两次输入的密码不一致。";
    return std::nullopt;
}

}  // namespace orvanta
