// The root of the framework's classes and their run-time class records.
//
// Product code is built without run-time type information, so every class that the framework must create
// by name or recognise at run time carries a small record of its own: its class name, the record of its
// base, and a creation function when the class can be created from the record alone.
#pragma once

#include <new>

class CObject;

struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  CObject* (*m_pfnCreateObject)();  // nullptr: the class cannot be created from its record

  // A new object of the class, or nullptr when the class has no creation function or memory is short.
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
 public:
  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* runtimeClass) const;

  static const CRuntimeClass classCObject;
  static const CRuntimeClass* ThisRuntimeClass() { return &classCObject; }

 protected:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
};

#define RUNTIME_CLASS(className) (&className::class##className)

// In a class body: the class has a record of its own.
#define DECLARE_DYNAMIC(className)                 \
 public:                                           \
  static const CRuntimeClass class##className;     \
  static const CRuntimeClass* ThisRuntimeClass() { \
    return &class##className;                      \
  }                                                \
  const CRuntimeClass* GetRuntimeClass() const override;

// In a class body: the class has a record of its own and can be created from it.
#define DECLARE_DYNCREATE(className) \
  DECLARE_DYNAMIC(className)         \
  static CObject* CreateObject();

#define IMPLEMENT_RUNTIMECLASS_(className, baseClassName, create)                                       \
  const CRuntimeClass className::class##className = {#className, RUNTIME_CLASS(baseClassName), create}; \
  const CRuntimeClass* className::GetRuntimeClass() const {                                             \
    return RUNTIME_CLASS(className);                                                                    \
  }

#define IMPLEMENT_DYNAMIC(className, baseClassName) IMPLEMENT_RUNTIMECLASS_(className, baseClassName, nullptr)

#define IMPLEMENT_DYNCREATE(className, baseClassName)                                     \
  CObject* className::CreateObject() {                                                    \
    return new (std::nothrow) className; /* NOLINT(bugprone-macro-parentheses): a type */ \
  }                                                                                       \
  IMPLEMENT_RUNTIMECLASS_(className, baseClassName, &className::CreateObject)

// The object as a T when its record says it is one, else nullptr.
template <class T>
T* DowncastObject(CObject* object) {
  if (object == nullptr || !object->IsKindOf(T::ThisRuntimeClass())) {
    return nullptr;
  }
  return static_cast<T*>(object);
}
