// The console's own texts: captions of its actions and bars, and the messages it shows.
#pragma once

namespace orvanta::console {

inline constexpr const char* kProgramTitle = "朗木班级评分在线";

inline constexpr const char* kBarSystem = "系统功能";
inline constexpr const char* kBarAdmin = "管理后台";

inline constexpr const char* kStartService = "开始服务";
inline constexpr const char* kStopService = "停止服务";
inline constexpr const char* kDisconnectedHint = "已断开";

inline constexpr const char* kAskStartForWebsite = "朗木班级评分服务器已停止，是否启动？";
inline constexpr const char* kManualMissing = "找不到文件：";
inline constexpr const char* kStartFailed = "服务器启动失败";
inline constexpr const char* kNotYetAvailable = "尚未提供";

}  // namespace orvanta::console
