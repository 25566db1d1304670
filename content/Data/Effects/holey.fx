// glfx 1
// Parts with holes and flames: lit and textured, texels of low alpha are
// not drawn at all, both faces show.
shared float4 g_vLight, g_vLightColor, g_vAmbient, g_vCameraPos;
shared float4x4 g_mViewInv;
float4x4 g_mWorld, g_mWorldView, g_mWorldViewProjection, g_mView, g_mViewProjection;
texture tex0;

technique AlphaTested
{
    pass P0
    {
        Lighting = true;
        Texture[0] = <tex0>;
        ColorOp[0] = Modulate; ColorArg1[0] = Texture; ColorArg2[0] = Diffuse;
        AlphaOp[0] = Modulate; AlphaArg1[0] = Texture; AlphaArg2[0] = Diffuse;
        AlphaTestEnable = true; AlphaRef = 128; AlphaFunc = GreaterEqual;
        CullMode = None;
    }
}
