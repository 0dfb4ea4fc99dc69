// Validation of the bridge's messages against the schema (SCRIVLA_SCHEMA, put in front of
// this file by the build from protocol/schema.json). The same rules as the host's
// host/browser/bridge_schema.cpp: exact fields, limits on every string and array, ranges on
// every integer. Returns "" for a good message, else the reason with its place.
var ScrivlaProtocol = (function () {
  "use strict";
  var schema = SCRIVLA_SCHEMA;

  function check(spec, value, path, depth) {
    if (depth > 16) return path + ": nested too deeply";
    if (value === null) return spec.nullable ? "" : path + ": null where a value is needed";
    switch (spec.type) {
      case "ref":
        return check(schema.types[spec.name], value, path, depth + 1);
      case "int":
        if (typeof value !== "number" || !Number.isInteger(value)) return path + ": not an integer";
        if (spec.min !== undefined && value < spec.min) return path + ": below " + spec.min;
        if (spec.max !== undefined && value > spec.max) return path + ": above " + spec.max;
        return "";
      case "bool":
        return typeof value === "boolean" ? "" : path + ": not a boolean";
      case "string":
        if (typeof value !== "string") return path + ": not a string";
        if (value.length > spec.max) return path + ": longer than " + spec.max;
        if (spec.min !== undefined && value.length < spec.min) return path + ": too short";
        return "";
      case "enum":
        return spec.values.indexOf(value) >= 0 ? "" : path + ": not one of the names allowed";
      case "array": {
        if (!Array.isArray(value)) return path + ": not an array";
        if (value.length > spec.max) return path + ": more than " + spec.max + " items";
        if (spec.min !== undefined && value.length < spec.min) return path + ": too few items";
        for (var i = 0; i < value.length; ++i) {
          var e = check(spec.items, value[i], path + "[" + i + "]", depth + 1);
          if (e) return e;
        }
        return "";
      }
      case "map": {
        if (typeof value !== "object" || Array.isArray(value)) return path + ": not an object";
        var keys = Object.keys(value);
        if (keys.length > spec.max) return path + ": too many entries";
        for (var k = 0; k < keys.length; ++k) {
          if (!keys[k] || keys[k].length > spec.keyMax) return path + ": a key is empty or too long";
          var me = check(spec.values, value[keys[k]], path + "[" + keys[k] + "]", depth + 1);
          if (me) return me;
        }
        return "";
      }
      case "object":
        return fields(spec.fields, spec.optional || [], !!spec.exactlyOne, value, path, depth);
    }
    return path + ": schema type " + spec.type + " unknown";
  }

  function fields(specs, optional, exactlyOne, value, path, depth) {
    if (typeof value !== "object" || value === null || Array.isArray(value)) {
      return (path || "message") + ": not an object";
    }
    var names = Object.keys(value);
    for (var i = 0; i < names.length; ++i) {
      if (!Object.prototype.hasOwnProperty.call(specs, names[i])) {
        return (path || "message") + ": unknown field \"" + names[i] + "\"";
      }
    }
    var present = 0;
    var wanted = Object.keys(specs);
    for (var j = 0; j < wanted.length; ++j) {
      var name = wanted[j];
      if (!Object.prototype.hasOwnProperty.call(value, name)) {
        if (optional.indexOf(name) < 0) return (path || "message") + ": missing field \"" + name + "\"";
        continue;
      }
      ++present;
      var e = check(specs[name], value[name], path ? path + "." + name : name, depth + 1);
      if (e) return e;
    }
    if (exactlyOne && present !== 1) return (path || "message") + ": must hold exactly one field";
    return "";
  }

  function operation(side, op) {
    var table = side === "host" ? schema.hostRequests : schema.browserRequests;
    return Object.prototype.hasOwnProperty.call(table, op) ? table[op] : null;
  }

  // A request of `side` ("host": sent by the host; "browser": sent by the extension).
  function validateRequest(side, message) {
    if (typeof message !== "object" || message === null) return "message: not an object";
    var spec = operation(side, message.op);
    if (!spec) return "op: no operation \"" + message.op + "\"";
    var envelope = {
      kind: { type: "enum", values: ["request"] },
      id: { type: "ref", name: "id" },
      op: { type: "string", max: 64 },
      args: { type: "object", fields: spec.args || {} }
    };
    if (spec.route === "tab" || spec.route === "frame") envelope.tab = { type: "ref", name: "tab" };
    if (spec.route === "frame") envelope.frame = { type: "ref", name: "frame" };
    return fields(envelope, [], false, message, "", 0);
  }

  function validateResult(side, op, result) {
    var spec = operation(side, op);
    if (!spec || !spec.result) return "no response for \"" + op + "\"";
    return fields(spec.result, spec.resultOptional || [], false, result, "result", 1);
  }

  function validateResponse(side, op, message) {
    if (typeof message !== "object" || message === null) return "message: not an object";
    var head = fields({
      kind: { type: "enum", values: ["response"] },
      id: { type: "ref", name: "id" },
      ok: { type: "bool" },
      error: { type: "ref", name: "error" },
      result: { type: "map", max: 1000, keyMax: 64, values: { type: "ref", name: "error", nullable: true } }
    }, ["error", "result"], false, Object.assign({}, message, { result: {} }), "", 0);
    if (head) return head;
    if (message.ok) {
      if ("error" in message) return "error: present in a success";
      if (!("result" in message)) return "message: missing field \"result\"";
      return validateResult(side, op, message.result);
    }
    if ("result" in message) return "result: present in a failure";
    if (!("error" in message)) return "message: missing field \"error\"";
    return "";
  }

  function routeOf(op) {
    var spec = operation("host", op);
    return spec ? spec.route || "" : "";
  }

  function isPosted(op) {
    var spec = operation("host", op);
    return !!(spec && spec.posted);
  }

  return {
    schema: schema,
    validateRequest: validateRequest,
    validateResponse: validateResponse,
    validateResult: validateResult,
    routeOf: routeOf,
    isPosted: isPosted,
    hostToBrowserBytes: schema.limits.hostToBrowserBytes,
    storyUnitsPerMessage: schema.limits.storyUnitsPerMessage,
    snapshotElementsPerMessage: schema.limits.snapshotElementsPerMessage
  };
})();
