// The master data held in memory (school systems, grades, active classes, score schemes, categories,
// detail rules), the records that carry one calendar row or one class, and the constant text tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/dates.h"
#include "base/thread_annotations.h"

// Thread-safety of this header: the records and lists are plain values, filled by one thread and
// then published as const through a TSnapshot; only TSnapshot itself is shared between threads.

namespace orvanta {

struct TSchoolSystem {
    int SchoolSystemID = 0;
    std::string Name;
    int Years = 0;
    int ViewIndex = 0;
    bool Visibled = false;
};

struct TGrade {
    int GradeID = 0;
    std::string Name;
    int SchoolSystemID = 0;
    int ViewIndex = 0;
    bool Visibled = false;
};

struct TClass {
    int ClassID = 0;
    std::string Name;
    int GradeID = 0;
    int NO = 0;
    int StudentNumber = 0;
    int MasterID = 0;
    int MonitorID = 0;
    std::string MasterName;
    std::string MonitorName;
};

struct TScoreScheme {
    int ScoreSchemeID = 0;
    std::string Name;
    int ControlType = 0;
    int Min = 0;
    int Max = 0;
    int Step = 0;
    std::string Tag;
    std::string Note;
};

struct TScoreStandard {
    int ScoreStandardID = 0;
    int CategoryID = 0;
    int ScoreSchemeID = 0;
    std::string Note;
    int ViewIndex = 0;
};

struct TCategory {
    int CategoryID = 0;
    int ParentID = 0;
    std::string Name;
    int ScoreSchemeID = 0;
    int ViewIndex = 0;
    bool Detailed = false;
    bool Optional = false;
    bool Visibled = false;
};

// An ordered list of records with lookup by identifier.
template <typename T, int T::*Id>
// Thread-safety: see the header: filled by one thread, then shared only as const.
class TRecordList {
public:
    void Add(T item) { Items_.push_back(std::move(item)); }
    const T& Item(std::size_t index) const { return Items_.at(index); }
    std::size_t Count() const { return Items_.size(); }
    [[nodiscard]] bool Empty() const { return Items_.empty(); }
    const T* FindByID(int id) const {
        for (const T& item : Items_)
            if (item.*Id == id) return &item;
        return nullptr;
    }
    auto begin() const { return Items_.begin(); }
    auto end() const { return Items_.end(); }
    std::vector<T>& Items() { return Items_; }

private:
    std::vector<T> Items_;
};

using TSchoolSystemList = TRecordList<TSchoolSystem, &TSchoolSystem::SchoolSystemID>;
using TClassList = TRecordList<TClass, &TClass::ClassID>;
using TScoreSchemeList = TRecordList<TScoreScheme, &TScoreScheme::ScoreSchemeID>;
using TScoreStandardList = TRecordList<TScoreStandard, &TScoreStandard::ScoreStandardID>;
using TCategoryList = TRecordList<TCategory, &TCategory::CategoryID>;

// Thread-safety: as TRecordList.
class TGradeList : public TRecordList<TGrade, &TGrade::GradeID> {
public:
    // GradeID of the first grade with that school system and view index, or 0.
    int GradeAt(int schoolSystemId, int viewIndex) const;
    // True when another grade than gradeId already holds that school system and view index.
    [[nodiscard]] bool SlotTakenByOther(int schoolSystemId, int viewIndex, int gradeId) const;
};

// Integers read from a separated text; tokens that are not integers become -1.
// Thread-safety: a plain value.
class TIntList {
public:
    TIntList() = default;
    TIntList(std::string_view text, bool sort, char separator = '`');
    void Add(int value) { Items_.push_back(value); }
    int Item(std::size_t index) const { return Items_.at(index); }
    std::size_t Count() const { return Items_.size(); }
    int IndexOf(int value) const;
    void Sort();
    const std::vector<int>& Items() const { return Items_; }

private:
    std::vector<int> Items_;
};

struct TAnnualData {
    int AnnualID = 0;
    std::string Name;
    double Term1StartDate = 0, Term1EndDate = 0, Term2StartDate = 0, Term2EndDate = 0;  // date-time serials
    std::string Term1AM, Term1PM, Term2AM, Term2PM;
};

struct TClassData {
    int ClassID = 0;
    int GradeID = 0;
    std::string KeyWord;
    int NO = 0;
    std::string Name;
    int StudentNumber = 0;
    int MasterID = 0;
    int MonitorID = 0;
    std::string Note;
    std::string Misc;
    bool Actived = false;
    std::string Caption;
    std::string MasterContact;
    std::string MonitorContact;
};

struct TScoreData {
    int ClassID = 0;
    std::string Score;
    std::string ScoreDetail;
};

extern const std::vector<std::string> UserTypeNames;     // 教师, 学生, 管理员
extern const std::vector<std::string> ControlTypeNames;  // 文本框, 下拉框, 星级评分条

// An immutable list published as a whole: readers keep the snapshot they took for as long as they
// use it, loaders swap in a new one.
// Thread-safety: Get and Set from any thread; Mutex_ guards the pointer (Value_), the list it points
// to is const. The old list is freed outside the lock, by whichever holder lets it go last.
template <typename T>
class TSnapshot {
public:
    TSnapshot() : Value_(std::make_shared<const T>()) {}
    std::shared_ptr<const T> Get() const EXCLUDES(Mutex_) {
        TMutexLock guard(Mutex_);
        return Value_;
    }
    void Set(std::shared_ptr<const T> value) EXCLUDES(Mutex_) {
        if (!value) value = std::make_shared<const T>();
        TMutexLock guard(Mutex_);
        Value_.swap(value);
    }

private:
    mutable TMutex Mutex_;
    std::shared_ptr<const T> Value_ GUARDED_BY(Mutex_);
};

// The six domain lists of the process.
// Thread-safety: each list is a TSnapshot; a reader that needs two lists to agree takes both and
// accepts that a reload may fall between the two reads.
struct TDomainLists {
    TSnapshot<TScoreSchemeList> ScoreSchemes;
    TSnapshot<TGradeList> Grades;
    TSnapshot<TClassList> Classes;  // active classes
    TSnapshot<TSchoolSystemList> SchoolSystems;
    TSnapshot<TCategoryList> Categories;
    TSnapshot<TScoreStandardList> ScoreStandards;
    void Clear();
};

// The caption of a class: style 2 the class name, 1 grade(NO)班, otherwise both on two lines.
// gradeId 0 means gradeName is used as given; otherwise the grade's name from grades.
std::string ClassDisplayName(const TGradeList& grades, int classNameStyle, int gradeId,
                             const std::string& gradeName, const std::string& number, bool html,
                             const std::string& className);

// Score check against the category's scheme: Min <= score <= Max and divisible by Step. A scheme
// with Step 0 accepts every score of its range (there is no step to be a multiple of).
[[nodiscard]] bool IsScoreAllowed(const TCategoryList& categories, const TScoreSchemeList& schemes, int categoryId,
                    long long score);
// True when the category is detailed and has at least one detail rule.
[[nodiscard]] bool HasScoreStandards(const TCategoryList& categories, const TScoreStandardList& standards, int categoryId);

}  // namespace orvanta
