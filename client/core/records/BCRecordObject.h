// What the record files need of a stored object: one operation that reads
// or writes it as the stream's mode says. Both serialisable bases (the
// client's records and the base library's objects) fit without sharing a
// class: the reference remembers the object and how to call its Serialize.
#pragma once
#include "ZCStream.h"
#include <cstdint>
#include <type_traits>

class BCRecordObject {
public:
    template <class T>
    BCRecordObject(T* object) : m_object(Identity(object)), m_target(object), m_serialize(&Call<T>)
    {
    }

    void Serialize(ZCStream& stream, uint32_t mode) const { m_serialize(m_target, stream, mode); }
    // The object's own address, the same through any of its bases.
    void* Get() const { return m_object; }

private:
    template <class T>
    static void* Identity(T* object)
    {
        if constexpr (std::is_polymorphic_v<T>)
            return dynamic_cast<void*>(object);
        else
            return object;
    }
    template <class T>
    static void Call(void* target, ZCStream& stream, uint32_t mode)
    {
        static_cast<T*>(target)->Serialize(stream, mode);
    }

    void* m_object;
    void* m_target;
    void (*m_serialize)(void*, ZCStream&, uint32_t);
};
