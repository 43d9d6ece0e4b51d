/*
 * Decodes ingresses, volume attachments, persistent volumes and claims, keeping just the fields
 * their typed views hold. Each Decode walks the members in the order they arrive, picks them by
 * key and passes over the rest. ReadMetadata fills id during the walk, and the name is copied from
 * id into the result at the end. The string pairs give the Go struct that holds a field and the
 * field's Go type, for use in error messages. Nested callbacks reuse the names key and f, so each
 * refers to the innermost member.
 */
#include "kube/api/decode_storage_networking.h"

namespace kube {

void ObjectDecoder<Ingress>::Decode(JsonField& object, GoField self, Ingress& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "Ingress", id, &out.annotations);
    } else if (key == "spec") {
      f.ForEachMember({"Ingress", "v1.IngressSpec"}, [&](std::string_view key, JsonField& f) {
        if (key == "tls") {
          // A repeated tls member replaces the earlier list instead of extending it.
          out.tlsHosts.clear();
          f.ForEachElement({"IngressSpec", "[]v1.IngressTLS"}, [&](JsonField& tls) {
            tls.ForEachMember({"IngressSpec", "v1.IngressTLS"}, [&](std::string_view key, JsonField& f) {
              // The hosts of all entries end up in one flat list: entries with hosts a, b and with
              // host c give a, b, c. Which entry a host came from is not kept.
              if (key != "hosts") return;
              f.ForEachElement({"IngressTLS", "[]string"}, [&](JsonField& host) {
                host.Read(out.tlsHosts.emplace_back(), {"IngressTLS", "string"});
              });
            });
          });
        } else if (key == "rules") {
          out.ruleHosts.clear();
          f.ForEachElement({"IngressSpec", "[]v1.IngressRule"}, [&](JsonField& rule) {
            // The slot is added before the rule is read, so a rule without a host still leaves an
            // empty string and ruleHosts has one entry per rule. The reference stays valid because
            // the next slot is added only after this rule is done.
            std::string& host = out.ruleHosts.emplace_back();
            rule.ForEachMember({"IngressSpec", "v1.IngressRule"}, [&](std::string_view key, JsonField& f) {
              if (key == "host") f.Read(host, {"IngressRule", "string"});
            });
          });
        }
      });
    }
  });
  // Copied after the walk because metadata may arrive after the other members.
  out.name = id.name;
  out.namespace_ = id.ns;
}

void ObjectDecoder<VolumeAttachment>::Decode(JsonField& object, GoField self, VolumeAttachment& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "VolumeAttachment", id);
    } else if (key == "spec") {
      f.ForEachMember({"VolumeAttachment", "v1.VolumeAttachmentSpec"}, [&](std::string_view key, JsonField& f) {
        if (key == "nodeName") {
          f.Read(out.nodeName, {"VolumeAttachmentSpec", "string"});
        } else if (key == "source") {
          f.ForEachMember({"VolumeAttachmentSpec", "v1.VolumeAttachmentSource"},
                          [&](std::string_view key, JsonField& f) {
                            // A source without this member leaves the volume name at its default.
                            if (key == "persistentVolumeName")
                              f.Read(out.persistentVolumeName, {"VolumeAttachmentSource", "string"});
                          });
        }
      });
    } else if (key == "status") {
      f.ForEachMember({"VolumeAttachment", "v1.VolumeAttachmentStatus"}, [&](std::string_view key, JsonField& f) {
        // An attachment that has no status yet keeps the default of attached.
        if (key == "attached") f.Read(out.attached, "VolumeAttachmentStatus");
      });
    }
  });
  out.name = id.name;
}

namespace {

void ReadVolumeSpec(JsonField& spec, PersistentVolume& out) {
  spec.ForEachMember({"PersistentVolume", "v1.PersistentVolumeSpec"}, [&](std::string_view key, JsonField& f) {
    if (key == "claimRef") {
      // Without this exit the emplace below would turn a null into a present but empty claim, and
      // an unclaimed volume would look claimed. The return leaves only this member's callback; the
      // walk over the spec goes on.
      if (f.IsNull()) return out.claimRef.reset();
      // Emplace discards what an earlier claimRef member filled in. An empty object "{}" still
      // counts as a present claim, with both names empty.
      ClaimRef& claim = out.claimRef.emplace();
      f.ForEachMember({"PersistentVolumeSpec", "v1.ObjectReference"}, [&](std::string_view key, JsonField& f) {
        if (key == "namespace") {
          f.Read(claim.namespace_, {"ObjectReference", "string"});
        } else if (key == "name") {
          f.Read(claim.name, {"ObjectReference", "string"});
        }
      });
    } else if (key == "csi") {
      // Same rule as for claimRef: null means absent. A volume backed by something other than CSI
      // has no such member, so csi stays unset.
      if (f.IsNull()) return out.csi.reset();
      CsiSource& csi = out.csi.emplace();
      f.ForEachMember({"PersistentVolumeSpec", "v1.CSIPersistentVolumeSource"},
                      [&](std::string_view key, JsonField& f) {
                        if (key == "volumeHandle") {
                          f.Read(csi.volumeHandle, {"CSIPersistentVolumeSource", "string"});
                        } else if (key == "fsType") {
                          f.Read(csi.fsType, {"CSIPersistentVolumeSource", "string"});
                        }
                      });
    } else if (key == "volumeMode") {
      f.Read(out.volumeMode, {"PersistentVolumeSpec", "v1.PersistentVolumeMode"});
    } else if (key == "storageClassName") {
      f.Read(out.storageClassName, {"PersistentVolumeSpec", "string"});
    }
  });
}

}  // namespace

void ObjectDecoder<PersistentVolume>::Decode(JsonField& object, GoField self, PersistentVolume& out, ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "PersistentVolume", id);
    } else if (key == "spec") {
      // Fills the claim, CSI source, mode and storage class; the status below supplies phase and
      // message, and the two may come in either order.
      ReadVolumeSpec(f, out);
    } else if (key == "status") {
      f.ForEachMember({"PersistentVolume", "v1.PersistentVolumeStatus"}, [&](std::string_view key, JsonField& f) {
        if (key == "phase") {
          f.Read(out.phase, {"PersistentVolumeStatus", "v1.PersistentVolumePhase"});
        } else if (key == "message") {
          f.Read(out.message, {"PersistentVolumeStatus", "string"});
        }
      });
    }
  });
  // Persistent volumes are cluster-scoped, so there is no namespace to copy.
  out.name = id.name;
}

void ObjectDecoder<PersistentVolumeClaim>::Decode(JsonField& object, GoField self, PersistentVolumeClaim& out,
                                                  ObjectName& id) {
  object.ForEachMember(self, [&](std::string_view key, JsonField& f) {
    if (key == "metadata") {
      ReadMetadata(f, "PersistentVolumeClaim", id);
    } else if (key == "status") {
      // Only the phase is taken from a claim's status; the spec is passed over entirely.
      f.ForEachMember({"PersistentVolumeClaim", "v1.PersistentVolumeClaimStatus"},
                      [&](std::string_view key, JsonField& f) {
                        if (key == "phase")
                          f.Read(out.phase, {"PersistentVolumeClaimStatus", "v1.PersistentVolumeClaimPhase"});
                      });
    }
  });
  // The namespace read from the metadata stays in id and is not copied to the claim.
  out.name = id.name;
}

}  // namespace kube
